// Runs one transfer in the progress dialog (offscreen unless told otherwise)
// and prints the user-interface thread's CPU time against the wall time.
//
//   commdlg_cpu_probe HOST PORT put LOCAL REMOTE
//   commdlg_cpu_probe HOST PORT get REMOTE LOCAL

#include "OpsTestSupport.h"
#include "core/common/FileIo.h"
#include "core/net/TransferCodes.h"
#include "gui/ops/CommDlg.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace {

// Returns the CPU time of the calling thread in seconds, which is the user-interface thread
// because only main calls it; for example 2 s and 500000000 ns give 2.5.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Returns the CPU time of all threads in the process, including the dialog's transfer thread, so
// allCpu minus uiCpu is roughly what the other threads spent.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    // Exactly five arguments with the verb put or get are accepted; a usage error exits with 2,
    // apart from the 1 used for a failed file or transfer.
    if (argc != 6 || (std::string_view(argv[3]) != "put" && std::string_view(argv[3]) != "get")) {
        std::fprintf(stderr, "usage: %s HOST PORT put LOCAL REMOTE | get REMOTE LOCAL\n", argv[0]);
        return 2;
    }
    // The offscreen platform is set only when the variable is unset or empty, so a caller can
    // still ask for a visible window; it must be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool put = std::string_view(argv[3]) == "put";

    qel::test::TestContext context;
    context.language = "English";
    context.ip = argv[1];
    context.port = static_cast<std::uint16_t>(std::stoi(argv[2]));
    // The remote name is argument 5 for put (LOCAL REMOTE) but argument 4 for get (REMOTE LOCAL).
    context.remote = put ? argv[5] : argv[4];
    if (put) {
        std::string error;
        if (!qel::readWholeFile(argv[4], context.buffer, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[4], error.c_str());
            return 1;
        }
    }

    qel::TCommDlg dialog(context.boxes, context.language);

    const auto wallStart = std::chrono::steady_clock::now();
    const double uiStart = threadCpuSeconds();
    const double allStart = processCpuSeconds();
    // Only the dialog run is timed, not the file reading before it or the file writing after it.
    context.run(dialog, put ? qel::kKindWriteFile : qel::kKindReadParams, "Progress");
    const double uiCpu = threadCpuSeconds() - uiStart;
    const double allCpu = processCpuSeconds() - allStart;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // A get writes LOCAL only when the transfer completed, so a failed receive leaves any existing
    // file untouched.
    if (!put && dialog.TransferState() == qel::kStateCompleted) {
        std::string error;
        const std::string_view bytes(reinterpret_cast<const char*>(context.buffer.data()),
                                     context.buffer.size());
        if (!qel::writeFileAtomically(argv[5], bytes, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[5], error.c_str());
            return 1;
        }
    }
    // ui_share_pct is the UI thread's CPU as a share of wall time; for example 0.05 s over 2.0 s
    // prints 2.50, and a zero wall time prints 0.
    std::printf(
        "state=%d bytes=%zu wall_s=%.3f ui_cpu_s=%.3f ui_share_pct=%.2f process_cpu_s=%.3f\n",
        dialog.TransferState(), context.buffer.size(), wall, uiCpu,
        wall > 0 ? 100.0 * uiCpu / wall : 0.0, allCpu);
    return dialog.TransferState() == qel::kStateCompleted ? 0 : 1;
}
