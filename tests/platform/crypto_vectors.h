/*
 * Holds known answers for PBKDF2-HMAC-SHA256 and AES-256-GCM as plain strings, so the header needs
 * nothing from the crypto code it checks. The tables are inline constants, which lets several
 * source files include them and share one definition. Users loop over the tables and take buffer
 * sizes from the string lengths, so a new entry is tested without further code. The GCM tampering
 * test picks its vector by index, so the order of that table matters.
 */
#pragma once

// Published test vectors for the crypto primitives, shared by the GoogleTest
// suite and the Windows-layer program that runs the CNG back end under Wine.

#include <cstdint>
#include <string>

namespace orvane::platform::vectors {

// The entries are filled in by position, so the field order must match the table. Password and
// salt are raw bytes, not hex, and std::string with an explicit length keeps the zero byte inside
// "pass\0word" (9 bytes).
struct Pbkdf2Vector {
    std::string password;
    std::string salt;
    std::uint64_t iterations;
    // Two digits per byte; the length also decides how much key is derived. 32 digits ask for 16
    // bytes, 128 digits for 64.
    std::string derived_hex;
};

// RFC 7914 section 11 and the widely published PBKDF2-HMAC-SHA256 set.
inline const Pbkdf2Vector PBKDF2_VECTORS[] = {
    {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
    {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
    {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
    {"passwd", "salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    // An empty password is an empty HMAC key.
    {"", "salt", 1, "f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7"},
};

// Every field is hex text, two digits per byte: 64 for the key, 24 for the nonce and 32 for the
// tag. Plaintext and ciphertext have equal length within an entry, and both may be empty.
struct GcmVector {
    std::string key;
    std::string nonce;
    // Covered by the tag but not encrypted, so it does not appear in the ciphertext.
    std::string aad;
    std::string plaintext;
    std::string ciphertext;
    std::string tag;
};

// The AES-256 cases of the GCM submission (test cases 13 to 16).
inline const GcmVector GCM_VECTORS[] = {
    {std::string(64, '0'), std::string(24, '0'), "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {std::string(64, '0'), std::string(24, '0'), "", std::string(32, '0'), "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888", "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

} // namespace orvane::platform::vectors
