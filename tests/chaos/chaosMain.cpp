// The chaos program, for both builds: runs a range of seeded chaos runs and reports the first broken
// invariant of each failing seed, with the command that replays it. The build chooses the target
// (chaosProgram.h): cinderhoof_chaos plays the plug-in in the simulator, wine_chaos the shipped DLL.
//
//   cinderhoof_chaos [--seeds FIRST-LAST | --seed N] [--frames PER_SEED] [--verbose] [--trace FILE]
//   wine_chaos PATH-OF-Cinderhoof.asi [the same options]
//
// Without options the range and the frame count come from CINDERHOOF_CHAOS_SEEDS ("1-20") and
// CINDERHOOF_CHAOS_FRAMES, or else seeds 1 to 10 of 10000 frames each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/chaos/chaosProgram.h"
#include "tests/chaos/chaosRun.h"

namespace {

struct Arguments {
    std::string buildArgument;
    std::uint64_t firstSeed = 1;
    std::uint64_t lastSeed = 10;
    std::uint64_t frames = 10000;
    bool verbose = false;
    std::string tracePath;
};

// Lines go out at once: a run under Wine that is ended still shows how far it got.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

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

std::string name(const std::string& program) {
    std::string base = program.substr(program.find_last_of("/\\") + 1);
    return base.ends_with(".exe") ? base.substr(0, base.size() - 4) : base;
}

int usage(const std::string& program, const std::string& problem) {
    const std::string build = *chaos::buildArgument != 0 ? std::string(" ") + chaos::buildArgument : "";
    say(name(program) + ": " + problem + "\nusage: " + name(program) + build +
        " [--seeds FIRST-LAST | --seed N] [--frames PER_SEED] [--verbose] [--trace FILE]");
    return 2;
}

// Reads the options into arguments; an empty text, or what is wrong with them.
std::string parse(int argc, char** argv, Arguments& arguments) {
    if (const char* seeds = std::getenv("CINDERHOOF_CHAOS_SEEDS"); seeds != nullptr && !parseRange(seeds, arguments)) {
        return std::string("CINDERHOOF_CHAOS_SEEDS is not a seed range: ") + seeds;
    }
    if (const char* frames = std::getenv("CINDERHOOF_CHAOS_FRAMES");
        frames != nullptr && !parseNumber(frames, arguments.frames)) {
        return std::string("CINDERHOOF_CHAOS_FRAMES is not a number: ") + frames;
    }
    int i = 1;
    if (*chaos::buildArgument != 0) {
        if (argc < 2 || std::string(argv[1]).starts_with("--")) {
            return std::string("the first argument is missing: ") + chaos::buildArgument;
        }
        arguments.buildArgument = argv[i++];
    }
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((option == "--seeds" || option == "--seed") && hasValue) {
            if (!parseRange(argv[++i], arguments)) {
                return std::string("not a seed or seed range: ") + argv[i];
            }
        } else if (option == "--frames" && hasValue) {
            if (!parseNumber(argv[++i], arguments.frames) || arguments.frames == 0) {
                return std::string("not a frame count: ") + argv[i];
            }
        } else if (option == "--trace" && hasValue) {
            arguments.tracePath = argv[++i];
        } else if (option == "--verbose") {
            arguments.verbose = true;
        } else {
            return "unknown argument " + option;
        }
    }
    return {};
}

std::string summaryLine(std::uint64_t seed, const chaos::RunSummary& summary) {
    return "seed " + std::to_string(seed) + ": " + std::to_string(summary.framesRun) + " frames, " +
           std::to_string(summary.loopFrames) + " through the loop (" + std::to_string(summary.transformedFrames) +
           " transformed), " + std::to_string(summary.sequences) + " sequences, " +
           std::to_string(summary.absorptions) + " rolls for bullets, " + std::to_string(summary.spits) + " spat, " +
           std::to_string(summary.events) + " events" + (summary.failure ? ": FAILED" : "");
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argv[0];
    Arguments arguments;
    if (const std::string problem = parse(argc, argv, arguments); !problem.empty()) {
        return usage(program, problem);
    }
    if (const std::string problem = chaos::prepareTarget(arguments.buildArgument, arguments.firstSeed,
                                                         arguments.lastSeed);
        !problem.empty()) {
        say(name(program) + ": " + problem);
        chaos::endProgram(2);
    }
    chaos::Target& target = chaos::target();
    const std::string replay = chaos::replayCommand(program, arguments.buildArgument);

    const auto started = std::chrono::steady_clock::now();
    std::uint64_t totalFrames = 0;
    std::uint64_t failures = 0;
    std::uint64_t tailsChecked = 0;
    // Live allocations after the last clean run, where the target counts them; a failed run may
    // leave retained capacity behind (the violations list, say), so the next clean run measures afresh.
    bool haveClean = false;
    std::int64_t liveAfterClean = 0;
    for (std::uint64_t seed = arguments.firstSeed; seed <= arguments.lastSeed; ++seed) {
        chaos::RunOptions options;
        options.seed = seed;
        options.frames = arguments.frames;
        options.verbose = arguments.verbose;
        options.tracePath = arguments.tracePath;
        const chaos::RunSummary summary = chaos::runChaos(options, target);
        totalFrames += summary.framesRun;
        tailsChecked += summary.tailChecked ? 1 : 0;
        say(summaryLine(seed, summary));
        if (summary.failure) {
            ++failures;
            const chaos::RunFailure& failure = *summary.failure;
            say(name(program) + ": seed " + std::to_string(failure.seed) + " broke \"" + failure.invariant +
                "\" at frame " + std::to_string(failure.frame) + " (tick " + std::to_string(failure.tick) + ")\n  " +
                failure.detail + "\n  the last events before it:");
            for (const std::string& event : failure.recentEvents) {
                say("    " + event);
            }
            say("  replay: " + replay + " --seed " + std::to_string(failure.seed) + " --frames " +
                std::to_string(arguments.frames) + " --verbose --trace chaos-" + std::to_string(failure.seed) +
                ".jsonl");
            haveClean = false;
            continue;
        }
        if (!target.countsAllocations()) {
            continue;
        }
        // Each run ends with the host, the folder and the plug-in's state reset: whatever a run
        // leaves behind beyond what the clean run before it did is a leak.
        const std::int64_t live = target.liveAllocations();
        if (haveClean && live > liveAfterClean) {
            ++failures;
            say(name(program) + ": seed " + std::to_string(seed) + " left " + std::to_string(live - liveAfterClean) +
                " more live allocation(s) behind than the run before it\n  replay: " + replay + " --seeds " +
                std::to_string(seed - 1) + "-" + std::to_string(seed) + " --frames " +
                std::to_string(arguments.frames));
        }
        liveAfterClean = live;
        haveClean = true;
    }
    const double seconds =
        std::chrono::duration_cast<std::chrono::duration<double>>(std::chrono::steady_clock::now() - started).count();
    say(name(program) + ": seeds " + std::to_string(arguments.firstSeed) + "-" + std::to_string(arguments.lastSeed) +
        ", " + std::to_string(totalFrames) + " frames in " + fixed(seconds, 1) + " s (" +
        fixed(static_cast<double>(totalFrames) / seconds, 0) + " frames per second), quiet tails checked " +
        std::to_string(tailsChecked) + ", " + std::to_string(failures) + " failing");
    chaos::endProgram(failures == 0 ? 0 : 1);
}
