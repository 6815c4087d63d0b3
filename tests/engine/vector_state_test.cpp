#include "core/app_records.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/settings_fields.h"
#include "engine/conversion_run.h"
#include "engine/conversion_worker.h"
#include "tests/support/conversion_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace {

bool HasAvx()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

// Leaves the upper half of a 256-bit register set, as code built for 256-bit instructions
// does when it returns without vzeroupper.
void DirtyUpperVectorState()
{
#if defined(__x86_64__)
    asm volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
#endif
}

// The state of a fresh thread started from a clean one.
void CleanUpperVectorState()
{
#if defined(__x86_64__)
    asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
        "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}

class VectorStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareConversionRecords();
        AppSettings().input.rawLoadAs = 5; // the 48-bit load: tone mapping runs
        // Files that neither the camera-raw nor the JPEG decoder takes are read as bare 24-bit
        // pixels (square, from the file's size). Unlike a JPEG, whose decoder's own 256-bit
        // code clears the registers on its way out, they reach the steps as the thread left them.
        AppSettings().input.rawHeaderSize = 0;
        ConversionJob& job = AppJob();
        job.outputFolder = m_temp.makeFolder("out");
        job.outputExtension = "bmp";
        FillRunFormat(job, AppSettings());
        for (const char* name : {"in/a.cr2", "in/b.cr2"})
            AddInputFile(m_temp.write(QString::fromLatin1(name), Noise(3 * 600 * 600, 7)));
    }

    void TearDown() override { ResetAppRecords(); }

    // The seconds one run of the inputs takes, started on a new thread whose vector state is
    // dirty or clean.
    double timeRun(int workers, bool dirty)
    {
        RunRequest request;
        request.job = AppJob();
        request.settings = AppSettings();
        request.inputs = AppInputList().entries();
        request.workers = workers;
        int converted = 0;
        request.onFileDone = [&converted](const FileDone& file) { converted += file.outcome.converted() ? 1 : 0; };
        double seconds = 0;
        std::thread([&] {
            if (dirty)
                DirtyUpperVectorState();
            else
                CleanUpperVectorState();
            JobProgress progress;
            progress.running = true;
            ConversionJob record = request.job;
            QElapsedTimer clock;
            clock.start();
            ConvertInputs(request, progress, record);
            seconds = double(clock.nsecsElapsed()) / 1e9;
        }).join();
        EXPECT_EQ(converted, 2);
        return seconds;
    }

    TempFolder m_temp;
};

} // namespace

TEST_F(VectorStateTest, WorkersStartCleanWhateverTheThreadThatStartsThem)
{
    if (!HasAvx())
        GTEST_SKIP() << "no 256-bit vector registers on this processor";
    // Tone mapping in a worker started from a thread with dirty upper vector registers takes
    // no longer than in one started from a clean thread; the fastest of three runs each,
    // alternated, so that other work on the machine disturbs both alike. The penalty of dirty
    // registers was ten times the time; the bound of three leaves room for a busy machine's
    // noise on these short runs.
    for (int toneMapping : {2, 3, 4}) {
        AppSettings().input.rawToneMapping = toneMapping;
        for (int workers : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "tone mapping " << toneMapping << ", workers " << workers);
            double clean = 1e9, dirty = 1e9;
            for (int i = 0; i < 3; ++i) {
                clean = std::min(clean, timeRun(workers, false));
                dirty = std::min(dirty, timeRun(workers, true));
            }
            EXPECT_LE(dirty, 3.0 * clean) << "dirty " << dirty << " s, clean " << clean << " s";
        }
    }
}
