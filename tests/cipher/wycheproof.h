/*
 * Opens the named Wycheproof file under the directory in VANTARO_VECTORS, or under tests/vectors
 * when that variable is unset, and parses it as JSON. An unreadable file records a test failure
 * and yields an empty JSON object, so callers find no test groups.
 */
#pragma once
// The Wycheproof vector files under $VANTARO_VECTORS/wycheproof, read as JSON.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace quorvel::testing {

inline nlohmann::json readWycheproof(const std::string& name) {
    const char* root = std::getenv("VANTARO_VECTORS");
    const std::string path = std::string(root != nullptr ? root : "tests/vectors") + "/wycheproof/" + name;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    if (!in.good()) return nlohmann::json::object();
    return nlohmann::json::parse(in);
}

}  // namespace quorvel::testing
