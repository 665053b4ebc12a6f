#pragma once
// Fixture for running the vimble tool as a user would: a fresh folder for its files, and a run that
// returns the exit status and what the tool printed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "blockmap/core/Registration.h"

struct ToolRun {
    int status;
    std::string output;  // stdout and stderr together, or stdout alone when `errors` is asked for
    std::string errors;
};

class VimbleCli : public ::testing::Test {
  protected:
    void SetUp() override {
        VimbleMapEditor::Core::RegisterVimbleCoreTypes();
        dir = std::filesystem::temp_directory_path() /
              ("vimble-cli-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // `shellBefore` runs in the same shell first (ulimit, for one).
    static ToolRun Vimble(const std::string& args, const std::string& shellBefore = "") {
        return Run(args, shellBefore, " 2>&1");
    }
    // Standard output in `output`, standard error in `errors`.
    ToolRun VimbleApart(const std::string& args) const {
        ToolRun run = Run(args, "", " 2>" + Path("stderr.txt"));
        run.errors = Read("stderr.txt");
        std::filesystem::remove(dir / "stderr.txt");
        return run;
    }

    std::filesystem::path dir;

  private:
    static ToolRun Run(const std::string& args, const std::string& shellBefore, const std::string& redirect) {
        const std::string command =
            (shellBefore.empty() ? "" : shellBefore + "; ") + "exec " + VIMBLE_EXE + " " + args + redirect;
        FILE* pipe = popen(command.c_str(), "r");
        ToolRun run{-1, "", ""};
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
};
