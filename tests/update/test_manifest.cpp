/*
 * Checks the signed update manifest from both ends: release::make_manifest() signs one with a key
 * generated for the run, and read_manifest() must accept it as written and refuse it once a signed
 * part is changed, missing or expired. signed_manifest() gives a valid JSON document, with() and
 * swap_signature() spoil it, and the RefusedManifest table runs the results through the reader.
 * The signed statements, the expiry format, base64 and the hex digest also have tests of their
 * own, because a signature holds only for one exact spelling.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/brisane_release/release.hpp"
#include "update/manifest.hpp"

namespace brisane {
namespace {

using nlohmann::json;
using release::PackageFacts;
using release::SigningKey;

// No package is hashed in these tests, so any well-formed digest would do, provided it contains
// letters: without them the upper-case row below would change nothing.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Generated on the first call and kept for the run, so that manifests signed in one place verify
// in another. A second call to generate() would give a different key, as the "signed by another
// key" row needs.
const SigningKey& maker_key() {
    static const SigningKey key = *SigningKey::generate();
    return key;
}

// Taken once, so that expiries and reading times are offsets from the same instant. Tests that
// pass no time to read_manifest() rely on the default expiry lying 90 days ahead.
const ManifestClock::time_point kNow = ManifestClock::now();

// Returns parsed JSON so that callers can change members and dump() it again. That leaves the
// signatures valid, because they cover the statement texts and not the bytes of the JSON.
json signed_manifest(const std::string& version = "1.0.2", std::uint64_t size = 4242,
                     const std::string& url = "https://updates.example/p.zip",
                     ManifestClock::time_point expires = kNow + std::chrono::days(90)) {
    auto text = release::make_manifest(PackageFacts{size, kDigest}, version, url, maker_key(),
                                       expires);
    EXPECT_TRUE(text.ok()) << text.message();
    return json::parse(*text);
}

TEST(Manifest, ASignedManifestGivesVersionAddressSizeAndDigest) {
    json document = signed_manifest();
    document["other"] = 1;  // unknown members are ignored at both levels
    document["brisane"]["notes"] = "x";
    const auto offer = read_manifest(document.dump(), maker_key().public_key_b64());
    ASSERT_TRUE(offer.ok()) << offer.message();
    EXPECT_EQ(offer->version, "1.0.2");
    EXPECT_EQ(offer->package.url, "https://updates.example/p.zip");
    EXPECT_EQ(offer->package.size, 4242u);
    EXPECT_EQ(to_hex(offer->package.sha256), kDigest);
}

// Signer and reader must build these texts byte for byte alike: another order, name or line ending
// would make genuine signatures fail. The differing first lines keep a signature over one
// statement from passing for the other.
TEST(Manifest, TheSignedStatementsAreExactlyTheAgreedTexts) {
    EXPECT_EQ(signed_statement("1.0.2", 4242, kDigest),
              "brisane-update\nversion=1.0.2\nsize=4242\nsha256=" + kDigest + "\n");
    EXPECT_EQ(full_statement("1.0.2", 4242, kDigest, "https://h/p.zip", "2027-04-05T12:00:00Z"),
              "brisane-update-2\nversion=1.0.2\nsize=4242\nsha256=" + kDigest +
                  "\nurl=https://h/p.zip\nexpires=2027-04-05T12:00:00Z\n");
}

// The programs before this one verify "signature" over version, size and digest, and ignore the
// members they do not know: they still take the update that brings them the full check.
TEST(Manifest, StillCarriesTheSignatureEarlierProgramsVerify) {
    const json document = signed_manifest();
    const auto key = decode_base64(maker_key().public_key_b64());
    const auto signature = decode_base64(document["brisane"]["signature"].get<std::string>());
    ASSERT_TRUE(key && signature);
    EXPECT_TRUE(verify_ed25519(*key, *signature, signed_statement("1.0.2", 4242, kDigest)));
}

// The same body is read twice and only the time passed in differs: at kNow an hour is left, and
// one second past that hour the offer is gone.
TEST(Manifest, AnExpiredManifestOffersNothingAndSaysSo) {
    const std::string body = signed_manifest("1.0.2", 4242, "https://updates.example/p.zip",
                                             kNow + std::chrono::hours(1))
                                 .dump();
    EXPECT_TRUE(read_manifest(body, maker_key().public_key_b64(), kNow).ok());
    const auto late = read_manifest(body, maker_key().public_key_b64(),
                                    kNow + std::chrono::hours(1) + std::chrono::seconds(1));
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.message(), "The update information has expired");
}

TEST(ManifestExpiry, ReadsBackWhatItWritesAndNothingElse) {
    const auto when = read_expiry("2027-04-05T12:34:56Z");
    ASSERT_TRUE(when.has_value());
    EXPECT_EQ(expiry_text(*when), "2027-04-05T12:34:56Z");
    // A leap day must come out as such, and a bare date as midnight with all its zeros written.
    EXPECT_EQ(expiry_text(std::chrono::sys_days(std::chrono::year(2028) / 2 / 29)),
              "2028-02-29T00:00:00Z");
    // Covers missing parts, a wrong separator, days, months, hours and minutes out of range, and a
    // lower-case z. "+027" has the right length, so it gets past a length check and a number
    // parser that takes signs; each place must hold a digit.
    for (const char* text : {"", "2027-04-05", "2027-04-05T12:34:56", "2027-04-05 12:34:56Z",
                             "2027-02-30T00:00:00Z", "2027-13-01T00:00:00Z", "2027-04-05T24:00:00Z",
                             "2027-04-05T12:60:00Z", "+027-04-05T12:34:56Z", "2027-04-05T12:34:56z"}) {
        EXPECT_EQ(read_expiry(text), std::nullopt) << text;
    }
}

// The expiry is read before the signature is checked, so it may name any year: one past the
// system clock's reach (2262) is read and compared as it stands, not overflowed into the past.
TEST(ManifestExpiry, AFarYearIsReadAndComparedExactly) {
    const auto far = read_expiry("9999-12-31T23:59:59Z");
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(expiry_text(*far), "9999-12-31T23:59:59Z");

    json document = signed_manifest();
    document["brisane"]["expires"] = "2999-01-01T00:00:00Z";
    // The new expiry voids the old full signature, so the statement is signed again. Its other
    // values must repeat the defaults of signed_manifest() exactly, or the refusal would have
    // nothing to do with the year.
    document["brisane"]["full_signature"] = maker_key().sign_b64(full_statement(
        "1.0.2", 4242, kDigest, "https://updates.example/p.zip", "2999-01-01T00:00:00Z"));
    const auto offer = read_manifest(document.dump(), maker_key().public_key_b64(), kNow);
    EXPECT_TRUE(offer.ok()) << offer.message();
}

// The body is a function so that the manifest is made when its test runs, not when the table is
// set up. Names may contain spaces here, since the name generator below replaces them.
struct BadCase {
    const char* name;
    std::function<std::string()> body;
};

// Changes a fresh valid manifest and does not sign it again, so what the change touched is the
// only cause for a refusal.
std::string with(const std::function<void(json&)>& change) {
    json document = signed_manifest();
    change(document);
    return document.dump();
}

// Keeps the members of the default manifest but takes the full signature from another one made
// with the same key. That signature is genuine, so it can be refused only because it belongs to
// other values.
std::string swap_signature(const std::string& from_version, std::uint64_t from_size,
                           const std::string& from_url = "https://updates.example/p.zip") {
    json document = signed_manifest();
    document["brisane"]["full_signature"] =
        signed_manifest(from_version, from_size, from_url)["brisane"]["full_signature"];
    return document.dump();
}

class RefusedManifest : public ::testing::TestWithParam<BadCase> {};

// Checks that the manifest is refused, not why. A new row should therefore leave everything else
// valid, or it may pass for a reason other than the one it names.
TEST_P(RefusedManifest, IsTreatedAsNoAnnouncement) {
    const auto offer = read_manifest(GetParam().body(), maker_key().public_key_b64());
    EXPECT_FALSE(offer.ok()) << GetParam().name;
}

// Well formed as a digest, so the row that uses it tests the signature and not the hex parser.
const std::string kOtherDigest = std::string(64, 'a');

// The rows go from text that is not a manifest, through missing or mistyped members, to
// well-formed values that no longer match their signature. The "too long" row pads a member that
// is otherwise ignored, so its signatures still hold and only the length can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedManifest,
    ::testing::Values(
        BadCase{"not JSON", [] { return std::string("<html>502 Bad Gateway</html>"); }},
        BadCase{"empty body", [] { return std::string(); }},
        BadCase{"top level an array", [] { return std::string("[1,2]"); }},
        BadCase{"no brisane", [] { return with([](json& d) { d.erase("brisane"); }); }},
        BadCase{"brisane not an object",
                [] { return with([](json& d) { d["brisane"] = "1.0.2"; }); }},
        BadCase{"version a number",
                [] { return with([](json& d) { d["brisane"]["version"] = 1.02; }); }},
        BadCase{"no version", [] { return with([](json& d) { d["brisane"].erase("version"); }); }},
        BadCase{"no url", [] { return with([](json& d) { d["brisane"].erase("url"); }); }},
        BadCase{"url not a string", [] { return with([](json& d) { d["brisane"]["url"] = 7; }); }},
        BadCase{"no full signature",
                [] { return with([](json& d) { d["brisane"].erase("full_signature"); }); }},
        BadCase{"an earlier manifest, its url and expiry unsigned",
                [] {
                    return with([](json& d) {
                        // What remains still carries a valid short signature, which must not be
                        // enough: it says nothing about the address or the expiry.
                        d["brisane"].erase("full_signature");
                        d["brisane"].erase("expires");
                    });
                }},
        BadCase{"full signature not base64",
                [] { return with([](json& d) { d["brisane"]["full_signature"] = "%%%%"; }); }},
        BadCase{"full signature too short",
                [] { return with([](json& d) { d["brisane"]["full_signature"] = "AAAA"; }); }},
        BadCase{"the short signature in place of the full one",
                [] {
                    return with([](json& d) {
                        // Genuine and made by the right key, but over the shorter statement.
                        d["brisane"]["full_signature"] = d["brisane"]["signature"];
                    });
                }},
        BadCase{"url changed after signing",
                [] {
                    return with([](json& d) { d["brisane"]["url"] = "https://elsewhere.example/p.zip"; });
                }},
        BadCase{"signature for another url",
                [] { return swap_signature("1.0.2", 4242, "https://elsewhere.example/p.zip"); }},
        BadCase{"expiry moved after signing",
                [] {
                    return with([](json& d) { d["brisane"]["expires"] = "2999-01-01T00:00:00Z"; });
                }},
        BadCase{"no expiry", [] { return with([](json& d) { d["brisane"].erase("expires"); }); }},
        BadCase{"expiry not a time",
                [] { return with([](json& d) { d["brisane"]["expires"] = "in 90 days"; }); }},
        BadCase{"expired",
                [] {
                    // Properly signed throughout; one second past its expiry is all that is wrong
                    // with it.
                    return signed_manifest("1.0.2", 4242, "https://updates.example/p.zip",
                                           kNow - std::chrono::seconds(1))
                        .dump();
                }},
        BadCase{"signature of another version", [] { return swap_signature("1.0.1", 4242); }},
        BadCase{"signature over another size", [] { return swap_signature("1.0.2", 4243); }},
        BadCase{"version changed after signing",
                [] { return with([](json& d) { d["brisane"]["version"] = "9.9.9"; }); }},
        BadCase{"size changed after signing",
                [] { return with([](json& d) { d["brisane"]["size"] = 4241; }); }},
        BadCase{"digest changed after signing",
                [] { return with([](json& d) { d["brisane"]["sha256"] = kOtherDigest; }); }},
        BadCase{"digest in upper case",
                [] {
                    return with([](json& d) {
                        std::string upper = kDigest;
                        // Digits stay as they are and a to f become capitals: the same digest in
                        // another spelling, which must not be quietly converted.
                        for (char& c : upper) c = static_cast<char>(std::toupper(c));
                        d["brisane"]["sha256"] = upper;
                    });
                }},
        BadCase{"no size", [] { return with([](json& d) { d["brisane"].erase("size"); }); }},
        BadCase{"size as text",
                [] { return with([](json& d) { d["brisane"]["size"] = "4242"; }); }},
        BadCase{"size fractional",
                [] { return with([](json& d) { d["brisane"]["size"] = 4242.5; }); }},
        BadCase{"size negative", [] { return with([](json& d) { d["brisane"]["size"] = -1; }); }},
        BadCase{"no digest", [] { return with([](json& d) { d["brisane"].erase("sha256"); }); }},
        BadCase{"too long",
                [] { return with([](json& d) { d["pad"] = std::string(70000, 'x'); }); }},
        BadCase{"signed by another key",
                [] {
                    // All members are consistent and the signatures verify under this other key,
                    // so only the key given to the reader can refuse them.
                    const auto other = *SigningKey::generate();
                    auto text = release::make_manifest(PackageFacts{4242, kDigest}, "1.0.2",
                                                       "https://updates.example/p.zip", other);
                    return *text;
                }}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in test names, so "not JSON" becomes
        // "not_JSON". Two names that differ only in the replaced characters would clash.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// An empty key, one that is not base64, and "AAAA", which decodes to 3 bytes where Ed25519 needs
// 32. None of them may switch the check off.
TEST(Manifest, AWrongOrMalformedBuiltInKeyAcceptsNothing) {
    const std::string body = signed_manifest().dump();
    EXPECT_FALSE(read_manifest(body, "").ok());
    EXPECT_FALSE(read_manifest(body, "not base64!").ok());
    EXPECT_FALSE(read_manifest(body, "AAAA").ok());
}

// Here the statement would gain a line "size=1" ahead of the real size. The refusal comes at
// signing, so no such signature comes into being.
TEST(Manifest, AVersionWithALineBreakIsNeverSigned) {
    // A line break inside the version could make one statement read as another.
    EXPECT_FALSE(release::make_manifest(PackageFacts{1, kDigest}, "1.0.2\nsize=1",
                                        "https://x.example/p", maker_key())
                     .ok());
}

TEST(Base64, RoundTripsAndRefusesNonCanonicalText) {
    const std::string text = "any carnal pleas";
    // The lengths 0 to 16 cover every remainder by three, and so no padding, one "=" and two.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        const std::string encoded = encode_base64(data, n);
        const auto decoded = decode_base64(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text.substr(0, n));
    }
    EXPECT_EQ(encode_base64(reinterpret_cast<const std::uint8_t*>("Ma"), 2), "TWE=");
    // "TWF=" differs from "TWE=" only in bits that carry no data, so a lax decoder would read both
    // as "Ma". The others lack padding, have it in the wrong place, go on after it or contain a
    // line break.
    for (const char* bad : {"TWE", "TWF=", "TW==x", "T===", "TW=E", "TWE=TWE=", "TW\nE="}) {
        EXPECT_FALSE(decode_base64(bad).has_value()) << bad;
    }
}

TEST(Sha256Hex, RoundTripsAndRefusesAnyOtherSpelling) {
    Sha256Digest digest{};
    // Wraps modulo 256 and gives a varied pattern: 0, 37, 74 and 111 are 00, 25, 4a and 6f, the
    // eight digits expected below. The leading 00 also shows that zeros are not dropped.
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 37);
    const std::string hex = to_hex(digest);
    EXPECT_EQ(hex.substr(0, 8), "00254a6f");
    EXPECT_EQ(parse_sha256_hex(hex), digest);
    std::string upper = hex;
    upper[3] = 'A';  // an uppercase digit
    // The changed copies keep their 64 characters, so the length cannot give them away. The one
    // ending in "g" makes sure that the last place is checked too.
    std::string gap = hex;
    gap[10] = ' ';
    std::string foreign = hex;
    foreign[63] = 'g';
    for (const std::string& bad : {upper, gap, foreign, hex.substr(1), hex + "0", hex + "\n",
                                   std::string("0x") + hex.substr(2), std::string()}) {
        EXPECT_FALSE(parse_sha256_hex(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace brisane
