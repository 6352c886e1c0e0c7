/*
 * Feeds messages with known digests to Sha256 through repeated add calls, once for each of four
 * piece sizes, and checks that hex_digest gives the same text however the message was cut.
 */
#include "core/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The test vectors of FIPS 180-4's examples, fed in pieces that cross the
// 64-byte blocks in every way.
TEST(Sha256, GivesTheStandardDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [message, digest] : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{1000}}) {
            Sha256 hash;
            // substr stops at the message's end, so the last piece may be short: 1000000 bytes in
            // pieces of 63 end with 1 byte. The empty message never enters the loop, so its digest
            // is taken without a single add.
            for (std::size_t at = 0; at < message.size(); at += piece)
                hash.add(std::string_view(message).substr(at, piece));
            EXPECT_EQ(hash.hex_digest(), digest) << message.size() << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace quillmere
