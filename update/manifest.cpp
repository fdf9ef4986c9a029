#include "update/manifest.hpp"

#include <openssl/evp.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "update/version_order.hpp"

namespace brisane {
namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;

int base64_value(char c) {
    const auto pos = kBase64Alphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Signed texts go into a line-based statement: a line break or other control
// character inside one could make two different manifests sign the same bytes.
bool has_control_character(std::string_view text) {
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
    if (!it->is_number_unsigned()) return Failure{"\"size\" is not a non-negative integer"};
    return it->get<std::uint64_t>();
}

}  // namespace

std::string full_statement(std::string_view version, std::uint64_t size,
                           std::string_view sha256_hex, std::string_view url,
                           std::string_view expires) {
    std::string text = "brisane-update-2\nversion=";
    text.append(version).append("\nsize=").append(std::to_string(size)).append("\nsha256=");
    text.append(sha256_hex).append("\nurl=").append(url).append("\nexpires=").append(expires);
    text += "\n";
    return text;
}

std::string expiry_text(ManifestClock::time_point expires) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(expires);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{seconds - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::optional<ManifestClock::time_point> read_expiry(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ, each field its digits exactly.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    const std::chrono::year_month_day date{std::chrono::year(field(0, 4)),
                                           std::chrono::month(unsigned(field(5, 2))),
                                           std::chrono::day(unsigned(field(8, 2)))};
    const int hours = field(11, 2), minutes = field(14, 2), seconds = field(17, 2);
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hours) +
           std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

std::string signed_statement(std::string_view version, std::uint64_t size,
                             std::string_view sha256_hex) {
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

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            int value = base64_value(c);
            if (c == '=' && last && j >= 4 - padding) value = 0;
            if (value < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        const std::size_t bytes = last ? 3 - padding : 3;
        // Non-canonical encodings (stray bits under the padding) are refused.
        if (last && padding > 0 && (group & ((1u << (8 * padding)) - 1)) != 0) return std::nullopt;
        for (std::size_t k = 0; k < bytes; ++k) {
            out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
        }
    }
    return out;
}

std::string encode_base64(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t n = std::min<std::size_t>(3, size - i);
        std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
        if (n > 1) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (n > 2) group |= data[i + 2];
        for (std::size_t j = 0; j < 4; ++j) {
            out += j <= n ? kBase64Alphabet[(group >> (18 - 6 * j)) & 0x3f] : '=';
        }
    }
    return out;
}

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xf];
    }
    return out;
}

std::optional<Sha256Digest> parse_sha256_hex(std::string_view text) {
    Sha256Digest digest{};
    if (text.size() != digest.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int hi = hex_value(text[2 * i]);
        const int lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return digest;
}

bool verify_ed25519(const std::vector<std::uint8_t>& public_key,
                    const std::vector<std::uint8_t>& signature, std::string_view message) {
    if (public_key.size() != kEd25519KeyBytes || signature.size() != kEd25519SignatureBytes) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(),
                                    public_key.size()),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

Outcome<UpdateOffer> read_manifest(std::string_view body, std::string_view public_key_b64,
                                   ManifestClock::time_point now) {
    if (body.size() > kMaxManifestBytes) return Failure{"manifest too large"};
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
    if (has_control_character(*version)) return Failure{"\"version\" holds a control character"};
    if (has_control_character(*url)) return Failure{"\"url\" holds a control character"};

    const auto public_key = decode_base64(public_key_b64);
    if (!public_key) return Failure{"the built-in update key is not base64"};
    if (!verify_ed25519(*public_key, *signature,
                        full_statement(*version, *size, *sha256_hex, *url, *expires_text))) {
        return Failure{"manifest signature does not verify"};
    }
    // Only a statement the maker signed can say it has expired.
    if (now >= *expires) return Failure{std::string(kExpiredManifest)};
    return UpdateOffer{*version, PackageReference{*url, *size, *digest}};
}

HttpSettings manifest_http_settings(const std::string& ca_file) {
    HttpSettings settings;
    settings.ca_file = ca_file;
    settings.connect_timeout = std::chrono::seconds(10);
    settings.stall_timeout = std::chrono::seconds(10);
    settings.overall_timeout = std::chrono::seconds(30);
    return settings;
}

}  // namespace brisane
