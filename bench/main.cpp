// tavolix-bench: runs every registered benchmark in a temporary data directory and
// prints one "name: value" line per figure, the headline ratios last. Arguments, when
// given, pick the benchmarks whose headline ratio name contains one of them.

#include "bench.h"
#include "bench_screens.h"
#include "bench_tills.h"

#include "ui/program_fonts.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

Benchmark::Benchmark(int rank, std::string ratio_name, std::function<double()> run)
{
    registered_benchmarks().push_back({rank, std::move(ratio_name), std::move(run)});
}

std::vector<RegisteredBenchmark> &registered_benchmarks()
{
    static std::vector<RegisteredBenchmark> list;
    return list;
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
}

double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int main(int argc, char *argv[])
{
    // The screens are measured on Qt's offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note that it cannot size windows by hints is no figure.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
    QApplication app(argc, argv);
    apply_program_fonts();
    if (argc == 3 && std::strcmp(argv[1], kRssOption) == 0)
        return print_rss_after_every_page(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], kTillOption) == 0)
        return run_bench_till(argv[2], argv[3], argv[4]);

    QTemporaryDir data_dir;
    qputenv("TAVOLIX_DATA_DIR", data_dir.path().toUtf8());

    auto &list = registered_benchmarks();
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.rank < b.rank; });
    std::vector<std::pair<std::string, double>> ratios;
    const QStringList picks = app.arguments().mid(1);
    for (const auto &bench : list) {
        const QString name = QString::fromStdString(bench.ratio_name);
        if (!picks.isEmpty() && std::none_of(picks.begin(), picks.end(), [&](const QString &p) { return name.contains(p); }))
            continue;
        ratios.emplace_back(bench.ratio_name, bench.run());
    }
    for (const auto &[name, ratio] : ratios)
        std::printf("%s: %.3f\n", name.c_str(), ratio);
    return 0;
}
