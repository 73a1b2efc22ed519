// What the game screen costs: one countdown step (PaintCounters with the hint), one full
// repaint (OnPaint) and, as the baseline of the same run, a plain block copy of the whole
// client area, on the offscreen platform at the window's real size. Then the real game
// window for 30 seconds with a question open, its timer ticking, against a scripted
// server: the share of one core the client takes.
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/GameDlg.h"
#include "platform/Afx.h"
#include "platform/CClientDC.h"
#include "platform/CRgn.h"
#include "tests/support/GameSession.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PrivateNetwork.h"
#include "wire/MessageCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace test_support;

const std::string kQuestion = wire::Encode(
    wire::to_client::Question{"Which river flows through the city of Budapest, dividing Buda from Pest?", "The Danube",
                              "The Rhine", "The Elbe", "The Vistula", "The Tisza", 1, 3, "GEO"});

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
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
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
        const double newText = MicrosPerCall([&] { drawText("Points " + std::to_string(++drawn)); }, 400);
        const double step = MicrosPerCall([&] { dlg.PaintCounters(); }, 400);
        const double repaint = MicrosPerCall([&] { dlg.SendMessage({MessageKind::Paint}); }, 100);
        DeleteObject(whole);

        std::printf("game screen %dx%d, line height %d px\n", client.Width(), client.Height(), dlg.m_nLineHeight);
        std::printf("%-44s %9.1f us\n", "block copy of the whole client area", copy);
        std::printf("%-44s %9.1f us   %.2f x the block copy (goal: at most 0.5)\n",
                    "countdown step (PaintCounters, hint shown)", step, step / copy);
        std::printf("%-44s %9.1f us   %.2f x the block copy (goal: at most 4)\n", "full repaint (OnPaint)", repaint,
                    repaint / copy);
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
