/*
 * Tests minisign::verify, which takes a Base64 public key file, a Base64 signature file and the
 * package bytes. It returns nothing on success or one of several fixed error texts. Keys and
 * signatures come from a SigningKey that runs the minisign program in a temporary folder. The
 * cases cover prehashed and legacy signatures, tampered data, another key, an edited trusted
 * comment, and texts that do not decode.
 */
#include "selfupdate/minisign.hpp"

#include <gtest/gtest.h>

#include <string>

#include "selfupdate/signing_key.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

// The verifier's text, or "verified".
std::string outcome(const std::expected<void, std::string>& verified) {
  // Success maps to "verified" so EXPECT_EQ can compare any outcome, and failures print the
  // verifier's own text.
  return verified ? "verified" : verified.error();
}

class Minisign : public ::testing::Test {
 protected:
  test::TempDir folder;
  test::SigningKey key{folder.path(), "release"};
  // Declared after folder and key so both exist first. The explicit length 9 keeps the NUL byte,
  // for 70009 bytes in all.
  const std::string package = std::string("MZ\x90\0setup", 9) + std::string(70000, 'x');
};

TEST_F(Minisign, VerifiesBothSignatureKinds) {
  EXPECT_TRUE(minisign::verify(key.public_key(), key.sign(package), package).has_value());
  EXPECT_TRUE(minisign::verify(key.public_key(), key.sign(package, true), package).has_value());
  // Empty data signs and verifies like any other data.
  EXPECT_TRUE(minisign::verify(key.public_key(), key.sign(""), "").has_value());
}

TEST_F(Minisign, RefusesATamperedPackage) {
  const std::string signature = key.sign(package);
  std::string tampered = package;
  // Flips the lowest bit of byte 35004 (70009 / 2), so the signature must cover every byte of the
  // package.
  tampered[tampered.size() / 2] ^= 1;
  EXPECT_EQ(outcome(minisign::verify(key.public_key(), signature, tampered)),
            "the update signature does not match the package");
  EXPECT_EQ(outcome(minisign::verify(key.public_key(), key.sign(package, true), package + "!")),
            "the update signature does not match the package");
}

TEST_F(Minisign, RefusesASignatureOfAnotherKey) {
  const test::SigningKey other{folder.path(), "other"};
  EXPECT_EQ(outcome(minisign::verify(key.public_key(), other.sign(package), package)),
            "the update was signed with another key");
}

TEST_F(Minisign, RefusesAnAlteredTrustedComment) {
  (void)key.sign(package);
  // sign writes release.minisig in the folder. Changing 8 characters of the trusted comment there
  // leaves the signature lines intact, so only the comment's own signature fails.
  auto file = test::read_whole(folder.path() / "release.minisig");
  const auto at = file.find("tidewell test package");
  ASSERT_NE(at, std::string::npos);
  file.replace(at, 8, "TIDEWELL");
  EXPECT_EQ(outcome(minisign::verify(key.public_key(), test::to_base64(file), package)),
            "the update signature's trusted comment does not verify");
}

TEST_F(Minisign, RefusesTextsThatDoNotDecode) {
  const std::string signature = key.sign(package);
  const std::string public_key = key.public_key();
  // Refused inputs: a public key that is not Base64, and Base64 of a bare comment line holding no
  // key. For the signature: an empty text, a public key given as a signature, and a signature cut
  // short by 12 characters.
  EXPECT_EQ(outcome(minisign::verify("not base64!", signature, package)), "the update public key could not be decoded");
  EXPECT_EQ(outcome(minisign::verify(test::to_base64("untrusted comment: x\n"), signature, package)),
            "the update public key could not be decoded");
  EXPECT_EQ(outcome(minisign::verify(public_key, "", package)), "the update signature could not be decoded");
  EXPECT_EQ(outcome(minisign::verify(public_key, public_key, package)), "the update signature could not be decoded");
  EXPECT_EQ(outcome(minisign::verify(public_key, signature.substr(0, signature.size() - 12), package)),
            "the update signature could not be decoded");
}

}  // namespace
}  // namespace tidewell
