// Shared helpers of the tween tests: a fresh tween manager per test and frame stepping.
#pragma once

#include "engine/tween/tween_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km {

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { TweenManager::Reset(); }
    void TearDown() override { TweenManager::Reset(); }

    // `frames` steps of `dt` seconds of game and real time.
    static void Step(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) {
            TweenManager::Update(dt, dt);
        }
    }

    // What happened, in order, as the callbacks report it.
    std::vector<std::string> events;
    auto Record(std::string event) {
        return [this, event = std::move(event)] { events.push_back(event); };
    }
};

} // namespace km
