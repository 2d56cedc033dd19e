#pragma once
// One installation for a whole test suite: the demonstration company made as on 10 January
// 2027, so its year 2026 is processed month by month with December the current run, the
// same on whatever day the tests run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Identity.h"
#include "payroll/Demo.h"
#include "support/TestSupport.h"

namespace tavernix::test {

class DemoYearSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new TempDir;
        ProgramIdentity id(home_->path());
        payroll::RunDemo(id, Date(2027, 1, 10));
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    // tavernix-cli on the installation; a command that must succeed fails the test otherwise.
    static CommandResult Cli(std::vector<std::string> args, bool mustSucceed = true) {
        args.insert(args.begin(), {"--home", home_->path().string()});
        auto r = RunCli(args);
        if (mustSucceed) {
            EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
        }
        return r;
    }
    static inline TempDir* home_ = nullptr;
};

} // namespace tavernix::test
