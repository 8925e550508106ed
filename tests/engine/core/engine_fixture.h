// A fresh engine for every test case, and a helper to run frames of a fixed step.
#pragma once

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km::test {

constexpr float kStep = 1.0f / 60.0f;

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { Application::ResetForTests(); }
    void TearDown() override {
        Application::ResetForTests();
        Time::SetRealClock({});
    }

    static void Frames(int count, float step = kStep) {
        for (int i = 0; i < count; ++i) {
            Application::RunFrame(step);
        }
    }
};

// Collects the log lines written while it lives (turns the debug log on meanwhile).
class LogCapture {
public:
    LogCapture() : wasEnabled_(TQDebug::IsEnabled()) {
        TQDebug::SetEnabled(true);
        id_ = TQDebug::AddListener([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() {
        TQDebug::RemoveListener(id_);
        TQDebug::SetEnabled(wasEnabled_);
    }
    std::vector<std::string> lines;

private:
    bool wasEnabled_;
    int id_ = 0;
};

} // namespace km::test
