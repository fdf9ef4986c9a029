/*
 * Turns a downloaded manifest into an update offer, and holds the text forms its signature depends
 * on. read_manifest takes the fields out of the JSON, refuses malformed ones, rebuilds from them
 * the text that full_statement defines, and checks the Ed25519 signature over that text with the
 * built-in key. The signature thus covers the field values and not the JSON's layout. Expiry is
 * judged last. The functions share no state and report a refusal through their return value.
 */
#include "update/manifest.hpp"

#include <openssl/evp.h>

#include <QByteArray>
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "update/version_order.hpp"

namespace brisane {
namespace {

constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;

QByteArray bytes_of(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Signed texts go into a line-based statement: a line break or other control
// character inside one could make two different manifests sign the same bytes.
bool has_control_character(std::string_view text) {
    // Unsigned, so that the bytes of a UTF-8 letter, 0x80 and up, are not taken for negative
    // values below 0x20.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

Outcome<std::string> member_string(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) return Failure{std::string("manifest lacks \"") + name + "\""};
    if (!it->is_string()) return Failure{std::string("\"") + name + "\" is not a string"};
    return it->get<std::string>();
}

Outcome<std::uint64_t> member_size(const nlohmann::json& object) {
    const auto it = object.find("size");
    if (it == object.end()) return Failure{"manifest lacks \"size\""};
    // Refuses -1, 1.0 and "5" alike; a number too large for 64 bits is read by the JSON library as
    // floating point and is refused here too.
    if (!it->is_number_unsigned()) return Failure{"\"size\" is not a non-negative integer"};
    return it->get<std::uint64_t>();
}

}  // namespace

std::string full_statement(std::string_view version, std::uint64_t size,
                           std::string_view sha256_hex, std::string_view url,
                           std::string_view expires) {
    // The signer must produce these bytes exactly: field order, decimal size and the final line
    // break all count. The first line differs from the one in signed_statement, so a signature
    // over one form does not verify for the other.
    std::string text = "brisane-update-2\nversion=";
    text.append(version).append("\nsize=").append(std::to_string(size)).append("\nsha256=");
    text.append(sha256_hex).append("\nurl=").append(url).append("\nexpires=").append(expires);
    text += "\n";
    return text;
}

std::string expiry_text(ManifestExpiry seconds) {
    // Rounds down to midnight, also before 1970, so the rest lies within one day: 90061 seconds
    // give day 1 and 01:01:01, written "1970-01-02T01:01:01Z".
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{seconds - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::optional<ManifestExpiry> read_expiry(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ, each field its digits exactly.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    // from_chars cannot fail here, as the loop has found digits in these places; "04" is read as
    // 4.
    const auto field = [&](std::size_t at, std::size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    const std::chrono::year_month_day date{std::chrono::year(field(0, 4)),
                                           std::chrono::month(unsigned(field(5, 2))),
                                           std::chrono::day(unsigned(field(8, 2)))};
    const int hours = field(11, 2), minutes = field(14, 2), seconds = field(17, 2);
    // The right digits can still name no real time: ok() refuses 2027-02-30, and the limits refuse
    // hour 24 and a leap second written as 60.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hours) +
           std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

std::string signed_statement(std::string_view version, std::uint64_t size,
                             std::string_view sha256_hex) {
    // The form without url and expiry: a signature over it says nothing about where the package
    // lies or how long the offer holds. read_manifest does not accept it.
    std::string text = "brisane-update\nversion=";
    text += version;
    text += "\nsize=" + std::to_string(size) + "\nsha256=";
    text += sha256_hex;
    text += "\n";
    return text;
}

Outcome<std::monostate> check_announced_version(std::string_view version) {
    if (has_control_character(version)) return Failure{"holds a control character"};
    if (!parse_release_version(version)) return Failure{"is not a version release ordering reads"};
    return std::monostate{};
}

// Qt decodes leniently (no padding, stray bits under it); only the one canonical spelling
// of the bytes, the one Qt writes back, is taken.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    const QByteArray encoded = bytes_of(text);
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // "QQ==" comes back unchanged and is taken; "QQ" and "QR==" stand for the same single byte but
    // are written back as "QQ==", so they are refused. Without this, one signature could be spelt
    // in several ways.
    if (!decoded || decoded.decoded.toBase64() != encoded) return std::nullopt;
    return std::vector<std::uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

std::string encode_base64(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                   static_cast<qsizetype>(size))
        .toBase64()
        .toStdString();
}

std::string to_hex(const Sha256Digest& digest) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()),
                                   static_cast<qsizetype>(digest.size()))
        .toHex()
        .toStdString();
}

// Qt skips what is no hex digit: only the lowercase spelling Qt writes back is taken.
std::optional<Sha256Digest> parse_sha256_hex(std::string_view text) {
    Sha256Digest digest{};
    const QByteArray hex = bytes_of(text);
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Both tests are needed: the size refuses a digest that is too short or too long, the
    // comparison refuses "AB", which comes back as "ab". The copy below relies on the size.
    if (bytes.size() != static_cast<qsizetype>(digest.size()) || bytes.toHex() != hex) {
        return std::nullopt;
    }
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return digest;
}

bool verify_ed25519(const std::vector<std::uint8_t>& public_key,
                    const std::vector<std::uint8_t>& signature, std::string_view message) {
    // False stands for a refused signature and for a failure inside OpenSSL alike, so a caller can
    // only refuse. The lengths are settled before OpenSSL gets the pointers.
    if (public_key.size() != kEd25519KeyBytes || signature.size() != kEd25519SignatureBytes) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(),
                                    public_key.size()),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL then takes the message in
    // one call, not in pieces.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Compared with 1 because errors can be negative, which a plain truth test would take for
    // success.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

Outcome<UpdateOffer> read_manifest(std::string_view body, std::string_view public_key_b64,
                                   ManifestClock::time_point now) {
    if (body.size() > kMaxManifestBytes) return Failure{"manifest too large"};
    // Without exceptions a syntax error yields a discarded value, which has to be asked for before
    // any other use.
    const auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return Failure{"manifest is not JSON"};
    if (!document.is_object()) return Failure{"manifest is not a JSON object"};
    const auto entry = document.find("brisane");
    if (entry == document.end()) return Failure{"manifest lacks \"brisane\""};
    if (!entry->is_object()) return Failure{"\"brisane\" is not an object"};

    auto version = member_string(*entry, "version");
    if (!version) return version.failure();
    auto url = member_string(*entry, "url");
    if (!url) return url.failure();
    auto size = member_size(*entry);
    if (!size) return size.failure();
    auto sha256_hex = member_string(*entry, "sha256");
    if (!sha256_hex) return sha256_hex.failure();
    const auto digest = parse_sha256_hex(*sha256_hex);
    if (!digest) return Failure{"\"sha256\" is not 64 lowercase hex digits"};
    auto expires_text = member_string(*entry, "expires");
    if (!expires_text) return expires_text.failure();
    const auto expires = read_expiry(*expires_text);
    if (!expires) return Failure{"\"expires\" is not a UTC time as 2027-04-05T12:00:00Z"};
    auto signature_b64 = member_string(*entry, "full_signature");
    if (!signature_b64) return signature_b64.failure();
    const auto signature = decode_base64(*signature_b64);
    if (!signature) return Failure{"\"full_signature\" is not base64"};
    // Needed before the statement is built: a url "x\nexpires=y" would otherwise add a line of its
    // own. The digest and the expiry need no such test, as their readers admit only fixed
    // characters.
    if (has_control_character(*version)) return Failure{"\"version\" holds a control character"};
    if (has_control_character(*url)) return Failure{"\"url\" holds a control character"};

    const auto public_key = decode_base64(public_key_b64);
    if (!public_key) return Failure{"the built-in update key is not base64"};
    // Built from the texts as received; each value that the offer hands on is covered by it.
    if (!verify_ed25519(*public_key, *signature,
                        full_statement(*version, *size, *sha256_hex, *url, *expires_text))) {
        return Failure{"manifest signature does not verify"};
    }
    // Only a statement the maker signed can say it has expired.
    if (std::chrono::floor<std::chrono::seconds>(now) >= *expires)
        return Failure{std::string(kExpiredManifest)};
    // Reached only with a verified signature and an expiry still ahead: a time equal to `expires`,
    // cut to whole seconds, is already too late. Whether the version can be ordered is not judged
    // here but in check_announced_version.
    return UpdateOffer{*version, PackageReference{*url, *size, *digest}};
}

HttpSettings manifest_http_settings(const std::string& ca_file) {
    // rate_window stays 0, so slow sending is not checked as such; the 30 seconds overall bound a
    // server that trickles just fast enough to pass the 10-second stall limit.
    HttpSettings settings;
    settings.ca_file = ca_file;
    settings.connect_timeout = std::chrono::seconds(10);
    settings.stall_timeout = std::chrono::seconds(10);
    settings.overall_timeout = std::chrono::seconds(30);
    return settings;
}

}  // namespace brisane
