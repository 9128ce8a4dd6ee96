/*
 * Seals two generated payloads into container files, or opens the files another side wrote and
 * compares them with payloads generated afresh. The plaintext itself is never exchanged: it
 * follows from the size alone, so the generator, sizes and password must be identical in both
 * programs. The small container is also altered byte by byte, and the error code expected for each
 * offset is worked out from the header layout.
 */
#include "exchange.h"

#include "backup/backup_crypto.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace orvane::backup::exchange {

namespace {

const std::string PASSWORD = "교환 암호 exchange";
constexpr std::size_t SMALL_SIZE = 64;
constexpr std::size_t LARGE_SIZE = 3 * 1000 * 1000 + 7;

// Xorshift from a fixed nonzero seed (a zero state would stay zero), keeping the low eight bits of
// each state. Changing any step breaks the comparison with containers sealed by an older build.
Bytes payload(std::size_t size)
{
    Bytes bytes(size);
    std::uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return bytes;
}

std::string file_of(const std::string& dir, const std::string& side, const char* size)
{
    return dir + "/" + side + "-" + size + ".vrnbak";
}

bool write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the outcome into a string to compare with an expected code; exceptions other than
// BackupError pass on to the handler in run.
std::string open_code(const Bytes& container, const std::string& password)
{
    try {
        open_backup(container, password);
        return "opened";
    } catch (const BackupError& error) {
        return error.code();
    }
}

int check_file(const std::string& path, std::size_t size, bool every_byte)
{
    const Bytes container = read_file(path);
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "exchange: %s: %s\n", path.c_str(), what.c_str());
        ++failures;
    };
    try {
        if (open_backup(container, PASSWORD) != payload(size))
            fail("the payload differs");
    } catch (const BackupError& error) {
        fail("not opened: " + error.code());
        // The later checks need a container that opens, so a failure here ends them.
        return failures;
    }
    if (open_code(container, PASSWORD + "!") != "backup_authentication_failed")
        fail("a wrong password was not refused as such");
    if (!every_byte)
        return failures;
    for (std::size_t offset = 0; offset < container.size(); ++offset) {
        Bytes altered = container;
        altered[offset] ^= 0x01;
        // The iteration count after the flip, read big-endian. 10000 is 00 00 27 10, so altering
        // byte 14 gives 9744 and altering byte 15 gives 10001.
        const std::uint64_t iterations = (std::uint64_t{altered[12]} << 24) | (std::uint64_t{altered[13]} << 16) |
                                         (std::uint64_t{altered[14]} << 8) | altered[15];
        // An altered count is a header error only when it leaves the permitted range; within it, a
        // different key is derived and authentication fails instead.
        const bool header_check =
            offset < 12 || (offset >= 44 && offset < 52) ||
            (offset >= 12 && offset < 16 && (iterations < MIN_PBKDF2_ITERATIONS || iterations > MAX_PBKDF2_ITERATIONS));
        const std::string expected = header_check ? "invalid_backup" : "backup_authentication_failed";
        const std::string code = open_code(altered, PASSWORD);
        if (code != expected)
            fail("byte " + std::to_string(offset) + " altered gave " + code);
    }
    return failures;
}

} // namespace

int run(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s seal|open <dir> <side>\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1], dir = argv[2], side = argv[3];
    try {
        if (command == "seal") {
            // The two counts differ, and open_backup is given neither, so the opener has to take
            // the count from the container.
            const bool written =
                write_file(file_of(dir, side, "small"), seal_backup(payload(SMALL_SIZE), PASSWORD, 10000)) &&
                write_file(file_of(dir, side, "large"), seal_backup(payload(LARGE_SIZE), PASSWORD, 20000));
            return written ? 0 : 1;
        }
        if (command == "open") {
            // Adding the counts runs both checks even when the first fails. Only the small file
            // has each byte altered, because every offset costs a full open.
            const int failures = check_file(file_of(dir, side, "small"), SMALL_SIZE, true) +
                                 check_file(file_of(dir, side, "large"), LARGE_SIZE, false);
            std::printf("exchange: %s's containers %s\n", side.c_str(), failures == 0 ? "open here" : "FAILED");
            return failures == 0 ? 0 : 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "exchange: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "exchange: unknown command %s\n", command.c_str());
    return 2;
}

} // namespace orvane::backup::exchange
