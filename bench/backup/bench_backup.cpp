// Sealing and opening a 50 MB backup payload against the bare primitives on
// the same bytes: PBKDF2-HMAC-SHA256 with 600,000 iterations and one
// AES-256-GCM pass over the payload with the header as additional data.
// Rounds alternate between the container and the floor so that machine noise
// falls on both; the ratios are of the medians. Peak memory is the highest
// resident size while a seal or an open runs, counted from before its input
// existed, against the payload size (input plus output make the floor of 2).

#include "backup/backup_crypto.h"
#include "platform/crypto.h"
#include "support/measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using bench::median;
using bench::seconds_of;

constexpr std::size_t PAYLOAD_SIZE = 50 * 1000 * 1000;
constexpr int ROUNDS = 5;
const std::string PASSWORD = "bench password 2025";

// Resets the kernel's resident high-water mark to the current size.
void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak resident bytes that `work` adds over the size before it started.
double peak_of(const std::function<void()>& work)
{
    reset_peak();
    const double before = bench::process_status_bytes("VmRSS");
    work();
    return bench::process_status_bytes("VmHWM") - before;
}

Bytes make_payload()
{
    Bytes payload(PAYLOAD_SIZE);
    platform::random_bytes(payload);
    return payload;
}

// The floor of a seal: what the container cannot do without.
Bytes bare_seal(const Bytes& payload, const Bytes& salt, const Bytes& header)
{
    platform::SecretBytes key(backup::KEY_SIZE);
    platform::pbkdf2_hmac_sha256(std::span(reinterpret_cast<const std::uint8_t*>(PASSWORD.data()), PASSWORD.size()),
                                 salt, backup::PBKDF2_ITERATIONS, key.span());
    Bytes out(payload.size());
    std::array<std::uint8_t, platform::GCM_TAG_SIZE> tag{};
    platform::aes256_gcm_seal(std::span<const std::uint8_t, 32>(key.data(), 32),
                              std::span<const std::uint8_t, 12>(header.data() + 32, 12), header, payload, out, tag);
    return out;
}

Bytes bare_open(const Bytes& container)
{
    const std::span<const std::uint8_t> bytes(container);
    platform::SecretBytes key(backup::KEY_SIZE);
    platform::pbkdf2_hmac_sha256(std::span(reinterpret_cast<const std::uint8_t*>(PASSWORD.data()), PASSWORD.size()),
                                 bytes.subspan(16, 16), backup::PBKDF2_ITERATIONS, key.span());
    Bytes out(container.size() - backup::BACKUP_OVERHEAD);
    platform::aes256_gcm_open(std::span<const std::uint8_t, 32>(key.data(), 32), bytes.subspan<32, 12>(),
                              bytes.first(backup::BACKUP_HEADER_SIZE), bytes.subspan(backup::BACKUP_OVERHEAD),
                              bytes.subspan<52, 16>(), out);
    return out;
}

} // namespace

int main()
{
    std::vector<double> seal_times, seal_floor, open_times, open_floor;
    double peak = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        // The first round also measures memory, with nothing else alive.
        Bytes container;
        if (round == 0) {
            peak = std::max(peak, peak_of([&] {
                                      const Bytes payload = make_payload();
                                      container = backup::seal_backup(payload, PASSWORD);
                                  }) - static_cast<double>(container.size()));
            const double open_peak = peak_of([&] {
                const Bytes copy = container;
                const Bytes plaintext = backup::open_backup(copy, PASSWORD);
            });
            peak = std::max(peak, open_peak);
        }
        const Bytes payload = make_payload();
        container = backup::seal_backup(payload, PASSWORD);
        const Bytes salt(container.begin() + 16, container.begin() + 32);
        const Bytes header(container.begin(), container.begin() + backup::BACKUP_HEADER_SIZE);

        seal_times.push_back(seconds_of([&] { container = backup::seal_backup(payload, PASSWORD); }));
        seal_floor.push_back(seconds_of([&] { bare_seal(payload, salt, header); }));
        open_times.push_back(seconds_of([&] { backup::open_backup(container, PASSWORD); }));
        open_floor.push_back(seconds_of([&] { bare_open(container); }));
    }
    const double seal_ratio = median(seal_times) / median(seal_floor);
    const double open_ratio = median(open_times) / median(open_floor);
    const double peak_ratio = peak / static_cast<double>(PAYLOAD_SIZE);
    std::printf("seal %zu bytes: container %.1f ms, bare primitives %.1f ms (medians of %d)\n", PAYLOAD_SIZE,
                median(seal_times) * 1e3, median(seal_floor) * 1e3, ROUNDS);
    std::printf("open %zu bytes: container %.1f ms, bare primitives %.1f ms (medians of %d)\n", PAYLOAD_SIZE,
                median(open_times) * 1e3, median(open_floor) * 1e3, ROUNDS);
    std::printf("peak resident during seal or open: %.1f MB for a %.1f MB payload\n", peak / 1e6, PAYLOAD_SIZE / 1e6);
    std::printf("RESULT backup seal_floor_ratio=%.2f open_floor_ratio=%.2f peak_over_payload=%.2f\n", seal_ratio,
                open_ratio, peak_ratio);
    return 0;
}
