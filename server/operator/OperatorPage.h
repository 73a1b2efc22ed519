// The operator's page on the status port: four views in the browser (the game under way, the
// questions waiting for review, the bank's figures with a plot of each question's share of
// right answers, the hall of fame), served from the files built into the program, and the
// JSON they read and the changes they make (approve, reject, retire). It runs on the status
// port's threads: the game's figures come from the owner's LiveGame, and the store is read
// and written on a connection of the page's own, one request at a time, so that neither the
// game's owner nor its store connections ever wait for the page.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/EventLog.h"
#include "server/LiveGame.h"
#include "server/operator/OperatorAccess.h"
#include "server/store/Store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class OperatorPage {
public:
    // Adds the page's routes; token is the operator's.
    OperatorPage(httplib::Server& routes, const LiveGame& live, std::unique_ptr<Store> store, std::string token,
                 EventLog& log);

private:
    // Runs work(store), a second time when the first found the connection lost (it is made again).
    template <class Work>
    auto WithStore(Work work);

    void Asset(const std::string& name, const char* type, httplib::Response& response) const;
    std::string Live();
    std::string Review();
    std::string Bank();
    std::string Hall();
    void Approve(const httplib::Request& request, httplib::Response& response);
    void Reject(const httplib::Request& request, httplib::Response& response);
    void Retire(const httplib::Request& request, httplib::Response& response);
    void LogIn(const httplib::Request& request, httplib::Response& response);
    void LogOut(const httplib::Request& request, httplib::Response& response);
    std::string Session(const httplib::Request& request) const;

    // A view's data for those who may read it.
    void Read(const httplib::Request& request, httplib::Response& response, std::string (OperatorPage::*view)());
    // A change by the operator, refused unless the access allows it; change() does it and says what it did.
    template <class Work>
    void Change(const httplib::Request& request, httplib::Response& response, Work change);

    const LiveGame& live_;
    OperatorAccess access_;
    EventLog& log_;
    std::mutex storeMutex_;
    std::unique_ptr<Store> store_;
};

}  // namespace server
