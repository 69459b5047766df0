// The stand-in server's license data, read from its `server_data` file.
//
// One entry per line; blank lines and lines starting with '#' are ignored, and so is any line
// of another form, so a file may also carry what other readers look for. A key is upper case,
// followed by ':' and blanks; fields of a line are separated by '|', blanks around them trimmed.
// Vendor and product names hold no blanks: the pages look them up by their first word.
//
//   HOST, HOST1 to HOST3: name      the hosts clients connect to, read as the clients read them
//   PORT, PORT1 to PORT3: number    their ports (leading digits); see listen_port.h
//   VERSION: text                   the version text, which starts with its number (default 1.22)
//   ADMIN: user [user ...]          users who may end any job (others only their own)
//   INFO: text                      one line of the server information
//   SUMMARY: text                   one line of the license summary
//   VENDOR: name | customer | license file
//   PRODUCT: vendor | product | expiry | description
//   DETAIL: vendor | product | text one detail line of a product
//   RUN: user | host | pid | program | start     a running job; start as "Mon Jan  5 09:07"
//   WAIT: user | host | pid | program | start    a waiting job
#pragma once

#include "client/server_discovery.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int kDefaultListenPort = 31010;

struct Job {
    std::string user;
    std::string host;
    uint32_t pid = 0;
    std::string program;
    std::string start;
};

struct Vendor {
    std::string name;
    std::string customer;
    std::string file;
};

struct Product {
    std::string vendor;
    std::string name;
    std::string expiry;
    std::string description;
    std::vector<std::string> details;
};

struct ServerData {
    ServerDataLines server; // the HOST and PORT lines
    std::string version = "1.22";
    std::vector<std::string> admins;
    std::vector<std::string> info;
    std::vector<std::string> summary;
    std::vector<Vendor> vendors;
    std::vector<Product> products;
    std::vector<Job> running;
    std::vector<Job> waiting;
    // The lists as their readers see them: one copy shared by every reader since the list last
    // changed, so a long list is held once however many peers read it slowly.
    std::shared_ptr<const std::vector<Job>> running_shared, waiting_shared;
};

// The shared copy of `list` (running or waiting), made when there is none.
std::shared_ptr<const std::vector<Job>> shared_jobs(ServerData& data, bool waiting);

// Ends the job at `index` of the list; its readers keep the list they were given.
void erase_job(ServerData& data, bool waiting, size_t index);

// Nothing, with `error` naming the line, when a known line is malformed.
std::optional<ServerData> parse_license_data(std::istream& in, std::string* error);
std::optional<ServerData> read_license_data(const std::string& path, std::string* error);

Product* find_product(ServerData& data, const std::string& vendor, const std::string& name);
