// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "cipher/key_stream.h"

// Builds the key alphabet before RUN_ALL_TESTS starts any test.
int main(int argc, char** argv) {
    kalvex::BuildKeyAlphabet();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
