// Times a batch conversion in the batch window, without a display: the photos given are converted
// with the start-up drawing settings into a directory, as a user's "Process" does (the parameters
// window is confirmed at once). Prints the seconds from "Process" to the batch's end, on the clock and
// in processor time, and the minor page faults meanwhile, leaving out the program's start-up.
// Usage: graphitorium_batch_timing OUTPUT_DIR PHOTO...   (bench/batch_vs_cli runs it)

#include <sys/resource.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

#include "ui/app/app_context.h"
#include "ui/batch/batch_window.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"

namespace {

// Processor seconds of the whole process so far, every thread, user and system.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Page faults of the whole process so far that needed no reading from disk: mostly fresh memory the
// system supplies (and clears), one fault per 4 KB page or per 2 MB large page.
long long minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: graphitorium_batch_timing OUTPUT_DIR PHOTO...\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gr::AppContext& context = gr::appContext();
    context.createWindows();
    gr::switchLanguage(gr::Language::English);
    context.form1->show();
    QStringList photos;
    for (int i = 2; i < argc; ++i)
        photos << QString::fromLocal8Bit(argv[i]);

    context.form1->Batchprocessing1Click();
    gr::TForm2* batch = context.form2;
    batch->addFiles(photos);
    batch->Edit1->setText(QString::fromLocal8Bit(argv[1]));
    batch->CheckBox1->setChecked(true);
    // The user's confirmation in the parameters window, as soon as it shows.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (!context.form4->isVisible()) return;
        context.form4->Image1Click();
        confirm.stop();  // a running timer would wake the process through the whole batch
    });
    confirm.start(1);
    QSignalSpy ended(batch, &gr::TForm2::batchEnded);
    QElapsedTimer clock;
    clock.start();
    const double processorAtStart = processorSeconds();
    const long long faultsAtStart = minorPageFaults();
    QTimer::singleShot(0, batch, [batch] { batch->Button5Click(); });
    while (ended.isEmpty())
        ended.wait(600000);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double processor = processorSeconds() - processorAtStart;
    const long long faults = minorPageFaults() - faultsAtStart;
    const int written = batch->writtenCount();
    // One line the script reads: photos, wall seconds, processor seconds and minor page faults from
    // "Process" to the end.
    std::printf("batch: %d of %lld photos written in %.3f s, processor %.3f s, minor page faults %lld\n",
                written, static_cast<long long>(photos.size()), seconds, processor, faults);
    context.destroyWindows();
    return written == photos.size() ? 0 : 1;
}
