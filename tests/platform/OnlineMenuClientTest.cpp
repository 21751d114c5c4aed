/*
 * Checks how a menu client built from a name, a registry path and an action yields a version and
 * request addresses, and how its reply text splits into pairs.
 */
#include "platform/OnlineMenuClient.h"

#include "compat/fs/Fs.h"
#include "compat/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(OnlineMenuClient, VersionUrlAndPairs) {
    OnlineMenuClient c("Veranth Viewer", u"Software\\Maker\\Viewer\\3.1\\extensions\\Menus", "Get&PDB");
    EXPECT_EQ(c.GetVersion(), "3.1");
    EXPECT_EQ(OnlineMenuClient("a", u"Software\\X", "b").GetVersion(), "0");
    // The ampersand is escaped as %26, while the space in the application name becomes an
    // underscore.
    EXPECT_EQ(c.TaskUrl("http://h/s.asp", "getlink"),
              "http://h/s.asp?action=Get%26PDB&hvapp=Veranth_Viewer&hvver=3.1&task=getlink");
    // Each piece splits at its first colon, so "k:v:w" gives "k" and "v:w".
    const auto pairs = OnlineMenuClient::SplitPairs("id:PDB;nocolon;:lead;k:v:w");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"id", "PDB"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"k", "v:w"}));
}

} // namespace
