#pragma once

#include <string>
#include <vector>

namespace quillmere::fixtures {

// One movement of money between two rows, each side named as the
// consolidated file names its account, dates as YYYY/MM/DD.
struct PlantedTransfer {
    std::string out_account;
    std::string out_date;
    std::string in_account;
    std::string in_date;
    long long cents = 0;
};

// A made-up household's year of exports: a DBS/POSB account, an OCBC
// account and a multi-currency account read through a layout, a DBS and an
// OCBC card, each bank's files month by month. Salary, spending and
// refunds, money moved between the accounts and card bills paid from them
// (some across a month's end, into the next month's file of the other
// account), and decoys that must not pair: the same amount within the days
// of a transfer with no transfer wording, a transfer to someone else's
// account with a deposit of the same amount from another's, two same-day
// transfers of one amount between the same accounts, and one amount in two
// currencies.
struct Household {
    struct File {
        std::string name;
        std::string text;
    };
    std::vector<File> files;        // month by month, each bank's files in turn
    std::string layout;             // the multi-currency account's layout file
    std::vector<PlantedTransfer> transfers;  // every one of them must pair
    std::vector<PlantedTransfer> decoys;     // none of them may pair
    // The two same-day transfers of one amount: their four rows are possible
    // transfers, none paired.
    PlantedTransfer same_day_twice;
};

Household make_household();

}  // namespace quillmere::fixtures
