// What the game screen costs: a countdown step, the same second repainted over and over
// (PaintCounters with the hint) and stepping through the questions of a game as in play (each
// second brings new values and a new hint), the ticks between the steps, one full repaint
// (OnPaint) and, as the baseline of the same run, a plain block copy of the whole client
// area, on the offscreen platform at the window's real size. Then the real game window for
// 30 seconds with a question open, its timer ticking, against a scripted server: the share
// of one core the client takes.
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/GameDlg.h"
#include "platform/Afx.h"
#include "platform/CClientDC.h"
#include "platform/CRgn.h"
#include "tests/support/GameSession.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PrivateNetwork.h"
#include "wire/Cp1252.h"
#include "wire/MessageCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace test_support;

const std::string kQuestion = wire::Encode(
    wire::to_client::Question{"Which river flows through the city of Budapest, dividing Buda from Pest?", "The Danube",
                              "The Rhine", "The Elbe", "The Vistula", "The Tisza", 1, 3, "GEO"});

// A game's questions from the question bank, spread over it, as the server sends them: each
// brings answers, and so hints, that the screen has not shown before.
std::vector<std::string> GameFromTheBank()
{
    constexpr int kQuestions = 15;
    std::vector<std::vector<std::string>> bank;
    std::ifstream file(std::filesystem::path(VANTIX_SOURCE_DIR) / "data" / "questions.tsv");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        for (std::size_t start = 0, tab = 0; tab != std::string::npos; start = tab + 1) {
            tab = line.find('\t', start);
            fields.push_back(cp1252::FromUtf8(line.substr(start, tab - start)));
        }
        bank.push_back(std::move(fields));  // category, question, the correct answer, four wrong ones
    }
    std::vector<std::string> game;
    for (int i = 0; i < kQuestions && !bank.empty(); ++i) {
        const std::vector<std::string>& row = bank[i * bank.size() / kQuestions];
        // The correct answer in each place in turn.
        std::string answers[5];
        for (int n = 0; n < 5; ++n)
            answers[(n + i) % 5] = row[2 + n];
        game.push_back(wire::Encode(wire::to_client::Question{row[1], answers[0], answers[1], answers[2], answers[3],
                                                              answers[4], i % 5 + 1, i + 1, row[0]}));
    }
    return game;
}

// The value that this share of the values does not exceed.
double Quantile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

// Microseconds per call, the median of several rounds.
double MicrosPerCall(const std::function<void()>& call, int calls)
{
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
    }
    return Quantile(rounds, 0.5);
}

struct Countdown {
    std::vector<double> steps;    // each step with time left
    std::vector<double> between;  // each second's dearest tick between two steps
};

// Each question of the game delivered and its countdown ticked through to the settlement,
// timing every tick as the window handles it.
Countdown PlayCountdowns(GameSession& session)
{
    CGameDlg& dlg = session.Window();
    std::vector<double> steps, between;
    for (const std::string& question : GameFromTheBank()) {
        session.Deliver(question, [&] { return dlg.m_nTimeLeft == wire::kQuestionSeconds; });
        double dearest = 0.0;
        while (dlg.m_nTimeLeft > 0) {
            const int before = dlg.m_nTimeLeft;
            const auto start = Clock::now();
            session.Tick();
            const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (dlg.m_nTimeLeft == before) {
                dearest = std::max(dearest, micros);
            } else if (dlg.m_nTimeLeft > 0) {  // the settlement is a repaint of its own
                steps.push_back(micros);
                between.push_back(dearest);
                dearest = 0.0;
            }
        }
    }
    return {steps, between};
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void MeasurePainting()
{
    GameSession session;
    session.Play([&] {
        CGameDlg& dlg = session.Window();
        session.Deliver(kQuestion, [&] { return dlg.m_nQuestionNo == 3; });
        session.Seconds(12);  // 18 s left: the hint shows

        CRect client;
        dlg.GetClientRect(&client);
        BITMAPINFOHEADER header{40, client.Width(), client.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        CDC memory;
        HBITMAP whole = nullptr;
        {
            CClientDC screen(&dlg);
            whole = CreateDIBitmap(screen, header, 0, nullptr, 0, nullptr, 0, DIB_RGB_COLORS);
            memory.CreateCompatibleDC(&screen);
        }
        memory.SelectObject(whole);

        const double copy = MicrosPerCall(
            [&] {
                CClientDC dc(&dlg);
                dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
            },
            400);
        // Where a countdown step's time goes: the background of a clipped band, and one text.
        const double band = MicrosPerCall(
            [&] {
                CClientDC dc(&dlg);
                CRgn hintLine;
                hintLine.CreateRectRgn(dlg.m_nLineHeight, 16 * dlg.m_nLineHeight, 450, 17 * dlg.m_nLineHeight);
                dc.SelectClipRgn(&hintLine);
                dlg.TileBackground(dc, dlg.m_picCurrent);
            },
            400);
        // One text as a step draws it: the same again, and one the screen has not shown before
        // (each second of a question brings a few).
        int drawn = 0;
        const auto drawText = [&](const std::string& text) {
            CClientDC dc(&dlg);
            dc.SelectObject(&dlg.m_fontArial);
            CRect label{450, 4 * dlg.m_nLineHeight, 650, 5 * dlg.m_nLineHeight};
            dc.DrawText(text, &label, DT_WORDBREAK);
        };
        const double text = MicrosPerCall([&] { drawText("Time Left:"); }, 400);
        const double step = MicrosPerCall([&] { dlg.PaintCounters(); }, 400);
        const double repaint = MicrosPerCall([&] { dlg.SendMessage({MessageKind::Paint}); }, 100);
        const Countdown play = PlayCountdowns(session);
        // Last, since so many new texts crowd out those the screen has shown.
        const double newText = MicrosPerCall([&] { drawText("Points " + std::to_string(++drawn)); }, 400);
        DeleteObject(whole);

        std::printf("game screen %dx%d, line height %d px\n", client.Width(), client.Height(), dlg.m_nLineHeight);
        std::printf("%-44s %9.1f us\n", "block copy of the whole client area", copy);
        const auto printRatio = [&](const char* what, double micros, const char* goal) {
            std::printf("%-44s %9.1f us   %.2f x the block copy%s\n", what, micros, micros / copy, goal);
        };
        printRatio("countdown step, the same second again", step, "");
        printRatio("countdown step in play (a tick, new hint)", Quantile(play.steps, 0.5), " (goal: at most 0.5)");
        printRatio("  9 steps in 10 at most", Quantile(play.steps, 0.9), "");
        printRatio("dearest tick between two steps, median", Quantile(play.between, 0.5), "");
        printRatio("  9 seconds in 10 at most", Quantile(play.between, 0.9), "");
        printRatio("full repaint (OnPaint)", repaint, " (goal: at most 4)");
        std::printf("%-44s %9.1f us\n", "  of a step: the background of the hint line", band);
        std::printf("%-44s %9.1f us\n", "  of a step: one text, drawn before", text);
        std::printf("%-44s %9.1f us\n", "  of a step: one text, drawn the first time", newText);
    });
}

void MeasureIdleCpu(int seconds)
{
    GameSession session({}, GameSession::Ticks::FromTheTimer);
    session.Play([&] {
        session.Deliver(kQuestion, [&] { return session.Window().m_nQuestionNo == 3; });
        const double cpuBefore = CpuSeconds();
        const auto start = Clock::now();
        QEventLoop idle;  // the program's own event loop, waiting for its events
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds() - cpuBefore;
        std::printf("%-44s %9.3f %%   of one core over %.0f s, a question open (goal: under 0.5 %%)\n",
                    "client CPU share", 100.0 * cpu / wall, wall);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string error = EnterPrivateNetwork();
    if (!error.empty()) {
        std::fprintf(stderr, "vantix-paint-bench runs only in a private network namespace: %s\n", error.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxWinInit();
    MeasurePainting();
    MeasureIdleCpu(argc > 1 ? std::atoi(argv[1]) : 30);
    return 0;
}
