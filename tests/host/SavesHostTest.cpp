// The host program's --save over a file that exists: on a full file system and when the save is killed half
// way, the old file stays whole; what a killed save left beside it goes with the next save of that file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerShell.h"

namespace {

using peershell::Quoted;
using peershell::Shell;

const std::string kOldText = "old file\n  kept whole\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";

class SavesHost : public HostFixture {
protected:
    SavesHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    void SetUp() override {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        // A protein: its molfile (about 140 KB) is far larger than the room the tests leave.
        page_ =
            WriteSrcPage(dir_, "caf.pdb", ReadFileBytes(std::string(VERANTH_OUTSIDE_DATA) + "/pdb/1DRF.pdb"));
    }
    std::string Save(const std::string& target) const {
        return "'" + std::string(VERANTH_HOST_PROGRAM) + "' " + Quoted(page_) + " --save " + Quoted(target) +
               " chemical/x-mdl-molfile";
    }
    // The names in the folder, one a line, sorted.
    static std::string Names(const std::string& folder) { return Shell("ls -A " + Quoted(folder)); }
    std::string page_;
};

TEST_F(SavesHost, ASaveOnAFullFileSystemKeepsTheOldFile) {
    // A file system of 64 KB of its own, filled to the last byte around the old file.
    const std::string full = dir_ + "/full", target = full + "/x.mol", old = dir_ + "/old.mol";
    std::filesystem::create_directory(full);
    std::ofstream(old, std::ios::binary) << kOldText;
    const std::string report = Shell(
        "unshare -m sh -c " +
        Quoted("mount -t tmpfs -o size=64k tmpfs " + Quoted(full) + " || { echo no-mount; exit; }; cp " +
               Quoted(old) + " " + Quoted(target) + "; cat /dev/zero > " + Quoted(full + "/filler") +
               " 2>/dev/null; " + Save(target) + "; echo status $?; cmp -s " + Quoted(old) + " " +
               Quoted(target) + " && echo old file whole; ls -A " + Quoted(full)));
    if (report.find("no-mount") != std::string::npos || report.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no private tmpfs here: " << report;
    EXPECT_NE(report.find("the file cannot be written"), std::string::npos) << report;
    EXPECT_NE(report.find("status 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("old file whole\nfiller\nx.mol"), std::string::npos)
        << "the old file as it was, and nothing left beside it: " << report;
}

TEST_F(SavesHost, WhatAKilledSaveLeftGoesWithTheNextSave) {
    const std::string target = dir_ + "/x.mol";
    std::ofstream(target, std::ios::binary) << kOldText;
    // A running save's file (this process is alive) beside the target stays.
    const std::string running = ".x.mol." + std::to_string(::getpid()) + "-0123456789abcdef.tmp";
    std::ofstream(dir_ + "/" + running) << "being written";
    // The file-size limit stops the host with SIGXFSZ after 16 KB of the new text.
    Shell("ulimit -f 16; " + Save(target));
    EXPECT_EQ(ReadFileBytes(target), kOldText) << "the killed save left the old file whole";
    const std::string left = Names(dir_);
    EXPECT_NE(left.find(".x.mol."), left.rfind(".x.mol."))
        << "the killed save's file beside the running one: " << left;

    Shell(Save(target));
    EXPECT_NE(ReadFileBytes(target).find("V3000"), std::string::npos) << "the protein's 1788 atoms";
    const std::string after = Names(dir_);
    EXPECT_EQ(after.find(".x.mol."), after.rfind(".x.mol.")) << after;
    EXPECT_NE(after.find(running), std::string::npos) << after;
}

} // namespace
