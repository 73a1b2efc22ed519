#include "tests/server/support/Fixtures.h"

#include <fstream>
#include <stdexcept>

#include "tests/server/support/ServerProcess.h"

namespace server_test {

std::string FixtureBank(int count, std::string_view marks)
{
    static const char* const kCategories[] = {"MOV", "GEO", "HIS", "SPO", "BUS"};
    std::string bank = "# fixture bank\n\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        bank += std::string(kCategories[(i - 1) % 5]) + "\tQuestion " + n + "?\tRight " + n + "\tWrong " + n +
                "a\tWrong " + n + "b\tWrong " + n + "c\tWrong " + n + "d";
        if (!marks.empty())
            bank += std::string("\t") + marks[static_cast<std::size_t>(i - 1) % marks.size()];
        bank += "\n";
    }
    return bank;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> FastGame(const TestStore& store, int questions)
{
    return {"--store",
            store.Url(),
            "--question-seconds",
            "0.8",
            "--settle-seconds",
            "0.4",
            "--game-pause-seconds",
            "1.5",
            "--questions-per-game",
            std::to_string(questions)};
}

}  // namespace server_test

namespace server_test {

void PrepareStore(const TestStore& store, int questions)
{
    const TempDir dir;
    const std::string bank = dir.Path("bank.tsv");
    WriteFile(bank, FixtureBank(questions));
    const CommandResult imported = ServerProcess::Run({"import", bank, "--store", store.Url()});
    if (imported.status != 0)
        throw std::runtime_error("import failed: " + imported.err);
}

}  // namespace server_test
