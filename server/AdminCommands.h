// The commands an operator runs beside the server: importing a bank, reviewing submitted
// questions, listing accounts and the bank's questions with their figures, retiring a
// question, copying a whole store. Each prints to `out`, errors to `err`, and returns an exit
// status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "server/CommandLine.h"
#include "server/store/SqlStore.h"

namespace server {

class AdminCommands {
public:
    AdminCommands(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    // Nothing is imported from a file with a bad line; the bad lines are listed.
    int Import(Store& store, const std::string& path);
    int Review(Store& store, const std::vector<std::string>& arguments);
    int Players(Store& store);
    // Lists the bank, or with "retire ID" retires a question.
    int Questions(Store& store, const std::vector<std::string>& arguments, const QuestionListing& listing);
    // Copies every row of `from` into `to`, which holds nothing yet, and lists the rows of each table.
    int Copy(SqlStore& from, SqlStore& to);

private:
    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace server
