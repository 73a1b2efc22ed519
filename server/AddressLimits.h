// What logins from one network address may cost. Every password check and every new account
// costs an Argon2id hash, so an address that keeps guessing passwords has its logins paused,
// for longer each time, and an address that keeps making accounts is held to a number per
// hour. An honest player who mistypes a few times, or a group of friends behind one address,
// never meets either bound. Each episode is logged once, however many attempts it refuses.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "server/EventLog.h"

namespace server {

struct AddressLimitSettings {
    int failuresPerMinute = 10;
    double firstPauseSeconds = 60;
    int accountsPerHour = 50;
};

class AddressLimits {
public:
    using Clock = std::chrono::steady_clock;

    AddressLimits(const AddressLimitSettings& settings, EventLog& log);

    // Calls start(true) once a password from the address may be checked, or start(false)
    // when the address's logins are paused; start returns whether it began a check, which
    // PasswordChecked then ends. A check under way counts against the address as if it had
    // failed until it ends, so that a burst of logins waits its turn rather than starting
    // more checks than the failures allowed.
    using Start = std::function<bool(bool allowed)>;
    void CheckPassword(const std::string& address, Start start, Clock::time_point now = Clock::now());
    // Ends a check that was allowed; a wrong password may start a pause.
    void PasswordChecked(const std::string& address, bool right, Clock::time_point now = Clock::now());

    // Whether the address may make one more account now; if so, the account is counted.
    bool MayCreateAccount(const std::string& address, Clock::time_point now = Clock::now());

    // Forgets addresses that have nothing left to remember.
    void Prune(Clock::time_point now = Clock::now());

    // An IPv4 address stands for itself; an IPv6 address for its /64 network, which one
    // subscriber usually holds whole.
    static std::string KeyOf(const std::string& address);

private:
    struct Record {
        std::deque<Clock::time_point> failures;  // within the last minute
        int checking = 0;                        // checks under way
        std::deque<Start> waiting;               // checks waiting for their turn
        Clock::time_point pausedUntil{};
        Clock::time_point forgetPausesAt{};  // a day after the last pause ends
        int pauses = 0;
        std::deque<Clock::time_point> accounts;  // made within the last hour
        bool accountsRefused = false;            // the current episode has been logged
    };

    static void Expire(std::deque<Clock::time_point>& times, Clock::time_point now, Clock::duration window);
    // Starts the waiting checks that may start now, or refuses them all during a pause.
    void StartWaiting(Record& record, Clock::time_point now);
    Record& RecordOf(const std::string& address) { return records_[KeyOf(address)]; }

    AddressLimitSettings settings_;
    EventLog& log_;
    std::unordered_map<std::string, Record> records_;
};

}  // namespace server
