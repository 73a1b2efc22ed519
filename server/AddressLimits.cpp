#include "server/AddressLimits.h"

#include <asio/ip/address.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace server {
namespace {

constexpr auto kFailureWindow = std::chrono::minutes(1);
constexpr auto kAccountWindow = std::chrono::hours(1);
constexpr double kLongestPauseSeconds = 3600;
constexpr auto kPauseMemory = std::chrono::hours(24);

}  // namespace

AddressLimits::AddressLimits(const AddressLimitSettings& settings, EventLog& log) : settings_(settings), log_(log) {}

std::string AddressLimits::KeyOf(const std::string& address)
{
    asio::error_code ec;
    const auto parsed = asio::ip::make_address(address, ec);
    if (ec || !parsed.is_v6())
        return address;
    auto bytes = parsed.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

void AddressLimits::Expire(std::deque<Clock::time_point>& times, Clock::time_point now, Clock::duration window)
{
    while (!times.empty() && now - times.front() >= window)
        times.pop_front();
}

void AddressLimits::CheckPassword(const std::string& address, Start start, Clock::time_point now)
{
    Record& record = RecordOf(address);
    record.waiting.push_back(std::move(start));
    StartWaiting(record, now);
}

void AddressLimits::StartWaiting(Record& record, Clock::time_point now)
{
    Expire(record.failures, now, kFailureWindow);
    while (!record.waiting.empty()) {
        const bool paused = now < record.pausedUntil;
        if (!paused && static_cast<int>(record.failures.size()) + record.checking >= settings_.failuresPerMinute)
            return;  // one of the checks under way ends first
        const Start start = std::move(record.waiting.front());
        record.waiting.pop_front();
        if (start(!paused) && !paused)
            ++record.checking;
    }
}

void AddressLimits::PasswordChecked(const std::string& address, bool right, Clock::time_point now)
{
    Record& record = RecordOf(address);
    record.checking = std::max(0, record.checking - 1);
    Expire(record.failures, now, kFailureWindow);
    if (!right)
        record.failures.push_back(now);
    if (static_cast<int>(record.failures.size()) >= settings_.failuresPerMinute) {
        if (now >= record.forgetPausesAt)
            record.pauses = 0;
        const double longest = std::max(kLongestPauseSeconds, settings_.firstPauseSeconds);
        const double seconds = std::min(longest, settings_.firstPauseSeconds * std::pow(2.0, record.pauses));
        ++record.pauses;
        record.failures.clear();
        const auto pause = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        record.pausedUntil = now + pause;
        record.forgetPausesAt = record.pausedUntil + kPauseMemory;
        log_.Write("address " + KeyOf(address) + ": " + std::to_string(settings_.failuresPerMinute) +
                   " wrong passwords within a minute; its logins are refused for " + EventLog::Seconds(seconds));
    }
    StartWaiting(record, now);
}

bool AddressLimits::MayCreateAccount(const std::string& address, Clock::time_point now)
{
    Record& record = RecordOf(address);
    Expire(record.accounts, now, kAccountWindow);
    if (static_cast<int>(record.accounts.size()) >= settings_.accountsPerHour) {
        if (!record.accountsRefused)
            log_.Write("address " + KeyOf(address) + ": " + std::to_string(settings_.accountsPerHour) +
                       " new accounts within an hour; its registrations are refused until the hour has passed");
        record.accountsRefused = true;
        return false;
    }
    record.accountsRefused = false;
    record.accounts.push_back(now);
    return true;
}

void AddressLimits::Prune(Clock::time_point now)
{
    for (auto it = records_.begin(); it != records_.end();) {
        Record& record = it->second;
        Expire(record.failures, now, kFailureWindow);
        Expire(record.accounts, now, kAccountWindow);
        const bool forgotten =
            record.failures.empty() && record.checking == 0 && record.accounts.empty() && now >= record.forgetPausesAt;
        it = forgotten ? records_.erase(it) : std::next(it);
    }
}

}  // namespace server
