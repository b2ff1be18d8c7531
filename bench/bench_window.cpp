// A click translating 1,000,000 characters against setting that text alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include "fore.h"
#include "textbox.h"

namespace {

// Shows the application's main window and finds its children by object name. findChild gives null
// where no child has that name.
struct Window
{
    Window()
    {
        window.show();
        txtIn = window.findChild<lanyue::TextBox *>(QStringLiteral("txtIn"));
        txtOut = window.findChild<lanyue::TextBox *>(QStringLiteral("txtOut"));
        cmdMT = window.findChild<QPushButton *>(QStringLiteral("cmdMT"));
    }
    lanyue::fore window;
    lanyue::TextBox *txtIn, *txtOut;
    QPushButton *cmdMT;
};

const QString &millionCharacters(int variant)
{
    // 1,000,000 / 17 = 58,823 repeats of a 17-character string, or 999,991 characters each.
    static const QString texts[] = {QStringLiteral("Xinan Dianxin 天族 ").repeated(1'000'000 / 17),
                                    QStringLiteral("Ranshao Zhi Di 魔族").repeated(1'000'000 / 17)};
    return texts[variant];
}

void setTextAlone(benchmark::State &state)
{
    Window w;
    int variant = 0;
    for (auto _ : state) {
        // variant ^= 1 alternates 1, 0, 1, …, so each call sets a text different from the current
        // one. processEvents includes the resulting repaint work in the time.
        w.txtOut->setText(millionCharacters(variant ^= 1));
        QCoreApplication::processEvents();
    }
}

void clickTranslating(benchmark::State &state)
{
    Window w;
    int variant = 0;
    for (auto _ : state) {
        // Filling the input is left out of the time; only the click and the events it causes are
        // measured.
        state.PauseTiming();
        w.txtIn->setText(millionCharacters(variant ^= 1));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.cmdMT->click();
        QCoreApplication::processEvents();
    }
}

} // namespace

// Reported in milliseconds, since each iteration handles about a million characters.
BENCHMARK(setTextAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(clickTranslating)->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    // The QApplication must exist before either benchmark builds its Window.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
