// brisane-release: the maker's tool for publishing an update.
//
//   brisane-release keygen KEYFILE
//       makes a signing key (owner-only file) and prints its public key
//   brisane-release pubkey KEYFILE
//       prints the public key of an existing signing key
//   brisane-release sign PACKAGE --version V --url URL --key KEYFILE [--expires DAYS]
//       prints the signed manifest announcing PACKAGE
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tools/brisane_release/release.hpp"

namespace {

using brisane::release::SigningKey;

constexpr const char* kUsage =
    "usage: brisane-release keygen KEYFILE\n"
    "       brisane-release pubkey KEYFILE\n"
    "       brisane-release sign PACKAGE --version V --url URL --key KEYFILE [--expires DAYS]\n";

// Errors go to stderr, so that stdout carries nothing but a key or a manifest and can be
// redirected to a file. The exit code 1 tells a failed command from wrong usage, which gives 2.
int fail(const std::string& message) {
    std::cerr << "brisane-release: " << message << "\n";
    return 1;
}

int keygen(const std::string& file) {
    auto key = SigningKey::generate();
    if (!key) return fail(key.message());
    // Saved before anything is printed: a public key appears only when its private half is already
    // in place on disk.
    if (auto saved = key->save(file); !saved) return fail(saved.message());
    std::cout << key->public_key_b64() << "\n";
    return 0;
}

int pubkey(const std::string& file) {
    auto key = SigningKey::load(file);
    if (!key) return fail(key.message());
    std::cout << key->public_key_b64() << "\n";
    return 0;
}

int sign(const std::string& package, const std::map<std::string, std::string>& options) {
    for (const char* required : {"--version", "--url", "--key"}) {
        if (!options.count(required)) return fail(std::string("missing ") + required);
    }
    const auto usable =
        brisane::release::check_announcement(options.at("--version"), options.at("--url"));
    if (!usable) return fail(usable.message());
    auto key = SigningKey::load(options.at("--key"));
    if (!key) return fail(key.message());
    auto facts = brisane::release::measure_package(package);
    if (!facts) return fail(facts.message());
    if (auto installable = brisane::release::check_package(package); !installable) {
        return fail(installable.message());
    }
    int days = brisane::release::kDefaultExpiryDays;
    if (options.count("--expires")) {
        const auto read = brisane::release::read_expiry_days(options.at("--expires"));
        if (!read) return fail(read.message());
        days = *read;
    }
    const auto expires = brisane::ManifestClock::now() + std::chrono::days(days);
    auto manifest = brisane::release::make_manifest(*facts, options.at("--version"),
                                                    options.at("--url"), *key, expires);
    if (!manifest) return fail(manifest.message());
    std::cout << *manifest;
    return 0;
}

int run(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "keygen") return keygen(args[1]);
    if (args.size() == 2 && args[0] == "pubkey") return pubkey(args[1]);
    if ((args.size() == 8 || args.size() == 10) && args[0] == "sign") {
        std::map<std::string, std::string> options;
        for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] != "--version" && args[i] != "--url" && args[i] != "--key" &&
                args[i] != "--expires")
                break;
            options[args[i]] = args[i + 1];
        }
        if (options.size() * 2 + 2 == args.size()) return sign(args[1], options);
    }
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // Calls such as temp_directory_path() report by exception and not by Outcome; here they
        // end as an ordinary message with exit code 1.
        return fail(error.what());
    }
}
