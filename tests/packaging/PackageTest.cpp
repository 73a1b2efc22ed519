// The Debian package that CPack makes, unpacked into a scratch root as dpkg would install it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/server/support/ServerProcess.h"

namespace {

using namespace server_test;

CommandResult RunCommand(const std::vector<std::string>& words)
{
    return RunProgram(words.front(), {words.begin() + 1, words.end()});
}

bool Executable(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH);
}

TEST(Package, InstallsIntoAScratchRootWithEverythingInPlace)
{
    TempDir dir;
    const CommandResult packed = RunCommand(
        {"/usr/bin/cpack", "--config", std::string(VANTIX_BINARY_DIR) + "/CPackConfig.cmake", "-B", dir.Path("out")});
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    const std::string deb = dir.Path("out/vantix_1.0.0_amd64.deb");
    const std::string root = dir.Path("root");
    ASSERT_EQ(RunCommand({"/usr/bin/dpkg-deb", "-x", deb, root}).status, 0);

    for (const char* program : {"vantix", "vantix-server", "vantix-bot"})
        EXPECT_TRUE(Executable(root + "/usr/bin/" + program)) << program;
    for (const char* file :
         {"share/vantix/BACK.BMP", "share/vantix/MOVIES.BMP", "share/vantix/GEOGRAPH.BMP", "share/vantix/HISTORY.BMP",
          "share/vantix/SPORTS.BMP", "share/vantix/BUSINESS.BMP", "share/vantix/WINNER.BMP",
          "share/icons/hicolor/16x16/apps/vantix.png", "share/icons/hicolor/32x32/apps/vantix.png",
          "share/icons/hicolor/64x64/apps/vantix.png", "share/icons/hicolor/128x128/apps/vantix.png",
          "share/icons/hicolor/256x256/apps/vantix.png", "lib/sysusers.d/vantix-server.conf", "share/doc/vantix/examples/haproxy.cfg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(root + "/usr/" + file)) << file;

    // The programs start from there.
    const CommandResult serverHelp = RunCommand({root + "/usr/bin/vantix-server", "--help"});
    EXPECT_EQ(serverHelp.status, 0) << serverHelp.err;
    EXPECT_EQ(serverHelp.out.rfind("Usage: vantix-server", 0), 0u) << serverHelp.out;
    const CommandResult botHelp = RunCommand({root + "/usr/bin/vantix-bot", "--help"});
    EXPECT_EQ(botHelp.status, 0) << botHelp.err;
    EXPECT_EQ(botHelp.out.rfind("Usage: vantix-bot", 0), 0u) << botHelp.out;

    // Each manual page holds its program's options.
    for (const auto& [page, option] : {std::pair{"vantix", ".SH FILES"}, std::pair{"vantix-server", "--port N"},
                                       std::pair{"vantix-bot", "--count N"}}) {
        const CommandResult text = RunCommand({"/bin/zcat", root + "/usr/share/man/man6/" + page + ".6.gz"});
        EXPECT_EQ(text.out.rfind(".TH ", 0), 0u) << page;
        EXPECT_NE(text.out.find(option), std::string::npos) << page;
    }

    // The desktop entry starts the client where its pictures are.
    const std::string desktop = root + "/usr/share/applications/vantix.desktop";
    const std::string entry = ReadFile(desktop);
    for (const char* line : {"\nExec=vantix\n", "\nPath=/usr/share/vantix\n", "\nIcon=vantix\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << " in\n" << entry;
    const CommandResult valid = RunCommand({"/usr/bin/desktop-file-validate", desktop});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;

    // The service runs as its own user, with its store in its state folder, allowed port 2
    // and little else.
    const std::string unit = ReadFile(root + "/usr/lib/systemd/system/vantix-server.service");
    for (const char* line :
         {"\nUser=vantix\n", "\nStateDirectory=vantix\n",
          "\nExecStart=/usr/bin/vantix-server serve --db /var/lib/vantix/vantix.db\n",
          "\nAmbientCapabilities=CAP_NET_BIND_SERVICE\n", "\nProtectSystem=strict\n", "\nNoNewPrivileges=yes\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    const CommandResult security = RunCommand({"/usr/bin/systemd-analyze", "security", "--offline=yes",
                                               "--root=" + root, "--threshold=20", "vantix-server.service"});
    EXPECT_EQ(security.status, 0) << security.out << security.err;
    EXPECT_EQ(security.err, "") << "every line of the unit is understood";

    // The libraries the programs link, and the client's font.
    const std::string depends = RunCommand({"/usr/bin/dpkg-deb", "-f", deb, "Depends"}).out;
    for (const char* package : {"libqt6widgets6", "libsqlite3-0", "libsodium23", "libc6", "fonts-liberation"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
}

}  // namespace
