/*
 * Generates the rooms of each stage from a seed and turns them into level file text, then
 * optionally writes the files and checks them. BuildStage handles one stage and shares no
 * generator or random state with others, so a stage does not depend on which thread builds it or
 * when. Run hands out stage numbers through an atomic counter and merges every outcome into one
 * batch result under a mutex. Failures are gathered as messages, so one bad stage does not end the
 * batch.
 */
#include "levels/tools/level_stage_builder.h"

#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/storage/atomic_file.h"
#include "levels/level_file.h"
#include "levels/tools/level_verifier.h"
#include "rules/game_constants.h"

#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace km {

namespace {

std::string WriteFile(const std::filesystem::path& file, const std::string& text) {
    // Write beside and rename, so a stopped run never leaves half a level file. Level files are
    // build output that can be made again, so they skip the fsyncs.
    std::string error;
    if (!WriteFileAtomically(file, text, &error, 0644, /*durable=*/false)) {
        return file.string() + ": cannot be written (" + error + ")";
    }
    return {};
}

} // namespace

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first, and both halves are always written, so 0x0a gives
        // "0a" and the 32 bytes give 64 characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string LevelStageBuilder::FileName(int stage) {
    return "Level" + std::to_string(stage) + ".json";
}

StageResult LevelStageBuilder::BuildStage(const LevelProfileSet& profiles, int stage,
                                          std::optional<std::uint64_t> seed, bool forceNewTile) {
    StageResult result;
    result.stage = stage;
    const LevelChapter& chapter = profiles.ChapterFor(stage);
    RandomGenerator random(profiles.StageSeed(stage, seed ? &*seed : nullptr));
    // One generator and one random stream serve all rooms of the stage in turn. Any change to the
    // draws made for room 1 therefore also changes the rooms after it.
    LevelGenerator generator(chapter.profile, random);
    generator.targetGenerateLevel = stage;
    generator.verifier.forceNewTile = forceNewTile;
    const int rooms = GameConstants::GetTotalRooms(stage);
    result.rooms.reserve(rooms);
    for (int room = 0; room < rooms; ++room) {
        if (!generator.GenerateSingleLevel()) {
            result.errors.push_back(
                FileName(stage) + ": room " + std::to_string(room + 1) + ": no layout passed the verifier (" +
                std::string(generator.verifier.FailedMessage()) + "); check the profile " + chapter.file);
        }
        // A room that failed is still added, so the room count and numbering stay intact. The
        // entry in errors is what marks the stage as unusable, and Run checks it before writing.
        result.rooms.push_back(generator.levelStrArray);
    }
    result.stats = generator.stats;
    result.fileText = LevelFile::Write(result.rooms);
    return result;
}

LevelBatchResult LevelStageBuilder::Run(const LevelProfileSet& profiles, const LevelBatchOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    LevelBatchResult batch;
    // Both ends are included, so stages 5 to 8 make 4. A reversed range gives 0, and the workers
    // then find nothing to do.
    const int total = std::max(0, options.lastStage - options.firstStage + 1);
    batch.stages = total;
    if (!options.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outDir, ec);
        if (ec) {
            batch.errors.push_back(options.outDir.string() + ": cannot be created (" + ec.message() + ")");
            return batch;
        }
    }
    std::atomic<int> next{options.firstStage};
    std::atomic<int> done{0};
    std::mutex mutex;
    auto worker = [&] {
        // Each next++ hands out a different number, so no stage is built twice, and a thread that
        // gets quick stages simply takes more of them.
        for (int stage = next++; stage <= options.lastStage; stage = next++) {
            StageResult result = BuildStage(profiles, stage, options.seed);
            std::vector<std::string> errors = std::move(result.errors);
            int verified = 0;
            // Without an output folder the stages are still built, hashed and counted in the
            // statistics, but nothing is written or verified.
            if (!options.outDir.empty()) {
                const std::filesystem::path file = options.outDir / FileName(stage);
                if (!errors.empty()) {
                    // Rooms that failed the verifier never replace a file the game may read.
                    errors.push_back(file.string() + ": not written; the previous file, if any, is kept");
                } else if (std::string error = WriteFile(file, result.fileText); !error.empty()) {
                    errors.push_back(error);
                } else if (options.verifyWritten) {
                    // Check what the game will read, not what we meant to write.
                    const auto text = ReadFileText(file);
                    const LevelFileContent content = LevelFile::Read(text ? *text : "", file.string());
                    errors.insert(errors.end(), content.problems.begin(), content.problems.end());
                    LevelVerifier verifier;
                    for (std::size_t room = 0; room < content.levelEntries.size(); ++room) {
                        if (verifier.Verify(content.levelEntries[room].levelStrArray)) {
                            ++verified;
                        } else {
                            errors.push_back(file.string() + ": room " + std::to_string(room + 1) + ": " +
                                             std::string(verifier.FailedMessage()));
                        }
                    }
                }
            }
            // Taken from the generated text, not from the file, so a stage that was not written
            // has a hash too. It is computed before the lock to keep the locked part short.
            const std::string hash = Sha256Hex(result.fileText);
            {
                std::lock_guard lock(mutex);
                batch.stats.Add(result.stats);
                batch.sha256[stage] = hash;
                batch.verifiedRooms += verified;
                // Threads append as they finish, so messages of one stage stay together but the
                // stages may be out of order.
                batch.errors.insert(batch.errors.end(), errors.begin(), errors.end());
            }
            const int finished = ++done;
            if (options.progress) {
                options.progress(finished, total);
            }
        }
    };
    // No more threads than stages: 8 jobs for 3 stages become 3, and 0 becomes 1. The inner max
    // keeps the upper bound at 1 for an empty range, because std::clamp requires low <= high.
    const int jobs = std::clamp(options.jobs, 1, std::max(1, total));
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread runs worker too: 4 jobs start 3 threads.
    for (int j = 1; j < jobs; ++j) {
        threads.emplace_back(worker);
    }
    worker();
    for (std::thread& thread : threads) {
        // The workers hold references to local variables, so all of them must end before batch is
        // read without the lock and returned.
        thread.join();
    }
    batch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return batch;
}

} // namespace km
