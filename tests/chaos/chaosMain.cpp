// cinderhoof_chaos: runs a range of seeded chaos runs and reports the first broken invariant of each
// failing seed, with the command that replays it.
//
//   cinderhoof_chaos [--seeds FIRST-LAST | --seed N] [--frames PER_SEED] [--verbose] [--trace FILE]
//
// Without arguments the range and the frame count come from CINDERHOOF_CHAOS_SEEDS ("1-20") and
// CINDERHOOF_CHAOS_FRAMES, or else seeds 1 to 10 of 10000 frames each.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/chaos/chaosRun.h"
#include "tests/chaos/countingAllocator.h"
#include "tests/chaos/nativeTarget.h"

namespace {

struct Arguments {
    std::uint64_t firstSeed = 1;
    std::uint64_t lastSeed = 10;
    std::uint64_t frames = 10000;
    bool verbose = false;
    std::string tracePath;
};

bool parseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return true;
}

bool parseRange(const std::string& text, Arguments& arguments) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return parseNumber(text, arguments.firstSeed) && parseNumber(text, arguments.lastSeed);
    }
    return parseNumber(text.substr(0, dash), arguments.firstSeed) &&
           parseNumber(text.substr(dash + 1), arguments.lastSeed) && arguments.firstSeed <= arguments.lastSeed;
}

int usage(const char* program, const std::string& problem) {
    std::cerr << program << ": " << problem << "\n"
              << "usage: " << program
              << " [--seeds FIRST-LAST | --seed N] [--frames PER_SEED] [--verbose] [--trace FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (const char* seeds = std::getenv("CINDERHOOF_CHAOS_SEEDS"); seeds != nullptr && !parseRange(seeds, arguments)) {
        return usage(argv[0], std::string("CINDERHOOF_CHAOS_SEEDS is not a seed range: ") + seeds);
    }
    if (const char* frames = std::getenv("CINDERHOOF_CHAOS_FRAMES");
        frames != nullptr && !parseNumber(frames, arguments.frames)) {
        return usage(argv[0], std::string("CINDERHOOF_CHAOS_FRAMES is not a number: ") + frames);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((option == "--seeds" || option == "--seed") && hasValue) {
            if (!parseRange(argv[++i], arguments)) {
                return usage(argv[0], std::string("not a seed or seed range: ") + argv[i]);
            }
        } else if (option == "--frames" && hasValue) {
            if (!parseNumber(argv[++i], arguments.frames) || arguments.frames == 0) {
                return usage(argv[0], std::string("not a frame count: ") + argv[i]);
            }
        } else if (option == "--trace" && hasValue) {
            arguments.tracePath = argv[++i];
        } else if (option == "--verbose") {
            arguments.verbose = true;
        } else {
            return usage(argv[0], "unknown argument " + option);
        }
    }

    const auto started = std::chrono::steady_clock::now();
    std::uint64_t totalFrames = 0;
    std::uint64_t failures = 0;
    std::uint64_t tailsChecked = 0;
    // Live allocations after the last clean run; a failed run may leave retained capacity behind
    // (the violations list, say), so the next clean run measures afresh.
    bool haveClean = false;
    std::int64_t liveAfterClean = 0;
    for (std::uint64_t seed = arguments.firstSeed; seed <= arguments.lastSeed; ++seed) {
        chaos::RunOptions options;
        options.seed = seed;
        options.frames = arguments.frames;
        options.verbose = arguments.verbose;
        options.tracePath = arguments.tracePath;
        const chaos::RunSummary summary = chaos::runChaos(options, chaos::nativeTarget());
        totalFrames += summary.framesRun;
        tailsChecked += summary.tailChecked ? 1 : 0;
        std::cout << "seed " << seed << ": " << summary.framesRun << " frames, " << summary.loopFrames
                  << " through the loop (" << summary.transformedFrames << " transformed), " << summary.sequences
                  << " sequences, " << summary.absorptions << " rolls for bullets, " << summary.spits << " spat, "
                  << summary.events << " events" << (summary.failure ? ": FAILED" : "") << std::endl;
        if (summary.failure) {
            ++failures;
            const chaos::RunFailure& failure = *summary.failure;
            std::cout << "chaos: seed " << failure.seed << " broke \"" << failure.invariant << "\" at frame "
                      << failure.frame << " (tick " << failure.tick << ")\n  " << failure.detail
                      << "\n  the last events before it:\n";
            for (const std::string& event : failure.recentEvents) {
                std::cout << "    " << event << '\n';
            }
            std::cout << "  replay: " << argv[0] << " --seed " << failure.seed << " --frames " << arguments.frames
                      << " --verbose --trace chaos-" << failure.seed << ".jsonl" << std::endl;
            haveClean = false;
            continue;
        }
        // Each run ends with the host, the folder and the plug-in's state reset: whatever a run
        // leaves behind beyond what the clean run before it did is a leak.
        const std::int64_t live = chaos::liveAllocations();
        if (haveClean && live > liveAfterClean) {
            ++failures;
            std::cout << "chaos: seed " << seed << " left " << (live - liveAfterClean)
                      << " more live allocation(s) behind than the run before it\n  replay: " << argv[0] << " --seeds "
                      << (seed - 1) << "-" << seed << " --frames " << arguments.frames << std::endl;
        }
        liveAfterClean = live;
        haveClean = true;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::duration<double>>(std::chrono::steady_clock::now() - started).count();
    std::cout << "chaos: seeds " << arguments.firstSeed << "-" << arguments.lastSeed << ", " << totalFrames
              << " frames in " << seconds << " s, quiet tails checked " << tailsChecked << ", " << failures
              << " failing" << std::endl;
    return failures == 0 ? 0 : 1;
}
