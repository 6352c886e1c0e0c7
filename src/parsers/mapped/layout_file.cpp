#include "parsers/mapped/layout_file.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <toml++/toml.h>

#include "core/platform.h"
#include "core/text.h"
#include "core/toml_check.h"

namespace quillmere {
namespace {

class LayoutReader {
public:
    LayoutReader(const toml::table& root, std::string file_name) : root_(root) {
        layout_.file = std::move(file_name);
    }

    MappedLayout read() {
        note_lines(root_, "");
        check_keys(root_, "", {"name", "bank", "kind", "currency", "currency_label", "account", "account_label",
                               "balance_label", "order", "recognise", "columns"});
        layout_.name = text("name", root_, "name");
        layout_.bank = text("bank", root_, "bank");
        const std::string kind = text("kind", root_, "kind");
        if (kind != "account" && kind != "card") fail("kind", "\"" + kind + "\" is neither \"account\" nor \"card\"");
        layout_.card = kind == "card";
        if (root_.contains("currency")) layout_.currency = text("currency", root_, "currency");
        layout_.currency_label = optional_text("currency_label", root_, "currency_label");
        layout_.account = optional_text("account", root_, "account");
        layout_.account_label = optional_text("account_label", root_, "account_label");
        layout_.balance_label = optional_text("balance_label", root_, "balance_label");
        if (root_.contains("order")) {
            const std::string order = text("order", root_, "order");
            if (order == "newest-first") layout_.order = RowOrder::newest_first;
            else if (order == "oldest-first") layout_.order = RowOrder::oldest_first;
            else if (order == "by-date") layout_.order = RowOrder::by_date;
            else fail("order", "\"" + order + "\" is none of \"newest-first\", \"oldest-first\" and \"by-date\"");
        }
        if (const toml::table* recognise = sub_table("recognise")) {
            check_keys(*recognise, "recognise.", {"header", "cells", "markers"});
            layout_.header = texts("recognise.header", *recognise, "header");
            layout_.markers = texts("recognise.markers", *recognise, "markers");
            for (const std::string& kind_name : texts("recognise.cells", *recognise, "cells")) {
                if (kind_name == "date") layout_.cells.push_back(CellKind::date);
                else if (kind_name == "money") layout_.cells.push_back(CellKind::money);
                else if (kind_name == "text") layout_.cells.push_back(CellKind::text);
                else fail("recognise.cells", "\"" + kind_name + "\" is none of \"date\", \"money\" and \"text\"");
            }
        }
        const toml::table* columns = sub_table("columns");
        if (columns == nullptr) fail("columns", "the layout needs a [columns] table");
        check_keys(*columns, "columns.", {"date", "date_format", "description", "withdrawal", "deposit", "amount",
                                          "amount_sign", "balance", "account", "currency", "category"});
        layout_.date = column("columns.date", *columns, "date");
        if (columns->contains("date_format")) {
            try {
                layout_.date_format = DateFormat(text("columns.date_format", *columns, "date_format"));
            } catch (const std::invalid_argument& wrong) {
                fail("columns.date_format", wrong.what());
            }
        }
        if (const toml::node* description = columns->get("description"); description != nullptr && description->is_array()) {
            for (const toml::node& one : *description->as_array()) layout_.description.push_back(column_of("columns.description", one));
        } else if (description != nullptr) {
            layout_.description.push_back(column_of("columns.description", *description));
        }
        layout_.withdrawal = column("columns.withdrawal", *columns, "withdrawal");
        layout_.deposit = column("columns.deposit", *columns, "deposit");
        layout_.amount = column("columns.amount", *columns, "amount");
        if (columns->contains("amount_sign")) {
            const std::string sign = text("columns.amount_sign", *columns, "amount_sign");
            if (sign == "negative-is-withdrawal") layout_.amount_sign = AmountSign::negative_is_withdrawal;
            else if (sign == "negative-is-deposit") layout_.amount_sign = AmountSign::negative_is_deposit;
            else fail("columns.amount_sign", "\"" + sign + "\" is neither \"negative-is-withdrawal\" nor \"negative-is-deposit\"");
        } else if (layout_.amount.given()) {
            fail("columns.amount", "an amount column needs \"amount_sign\": \"negative-is-withdrawal\" or \"negative-is-deposit\"");
        }
        layout_.balance = column("columns.balance", *columns, "balance");
        layout_.account_column = column("columns.account", *columns, "account");
        layout_.currency_column = column("columns.currency", *columns, "currency");
        layout_.category_column = column("columns.category", *columns, "category");
        check_layout(layout_);
        return std::move(layout_);
    }

private:
    [[noreturn]] void fail(std::string_view key, const std::string& what) const {
        throw LayoutError(layout_.where(key) + ": " + what);
    }

    void note_lines(const toml::table& table, const std::string& prefix) {
        for (const auto& [key, node] : table) {
            const std::string name = prefix + std::string(key.str());
            layout_.key_lines[name] = static_cast<int>(key.source().begin.line);
            if (const toml::table* inner = node.as_table()) note_lines(*inner, name + ".");
        }
    }

    void check_keys(const toml::table& table, const std::string& prefix, std::set<std::string_view> known) const {
        for (const auto& [key, node] : table)
            if (!known.contains(key.str())) fail(prefix + std::string(key.str()), "no such key in a layout file");
    }

    const toml::table* sub_table(std::string_view key) const {
        const toml::node* node = root_.get(key);
        if (node == nullptr) return nullptr;
        if (!node->is_table()) fail(key, "should be a table ([" + std::string(key) + "])");
        return node->as_table();
    }

    std::string text(std::string_view key, const toml::table& table, std::string_view local) const {
        const toml::node* node = table.get(local);
        if (node == nullptr) fail(key, "missing");
        const auto value = node->value<std::string>();
        if (!value || trim(*value).empty()) fail(key, "should be a text in quotes that is not empty");
        return std::string(trim(*value));
    }

    std::string optional_text(std::string_view key, const toml::table& table, std::string_view local) const {
        return table.contains(local) ? text(key, table, local) : std::string();
    }

    std::vector<std::string> texts(std::string_view key, const toml::table& table, std::string_view local) const {
        std::vector<std::string> result;
        const toml::node* node = table.get(local);
        if (node == nullptr) return result;
        const toml::array* array = node->as_array();
        if (array == nullptr) fail(key, "should be a list of texts: [\"...\", \"...\"]");
        if (array->size() > MappedLayout::kMaxColumns)
            fail(key, "more than " + std::to_string(MappedLayout::kMaxColumns) + " columns");
        for (const toml::node& one : *array) {
            const auto value = one.value<std::string>();
            if (!value || trim(*value).empty()) fail(key, "should be a list of texts that are not empty");
            result.emplace_back(trim(*value));
        }
        return result;
    }

    ColumnRef column(std::string_view key, const toml::table& table, std::string_view local) const {
        const toml::node* node = table.get(local);
        return node == nullptr ? ColumnRef{} : column_of(key, *node);
    }

    ColumnRef column_of(std::string_view key, const toml::node& node) const {
        ColumnRef column;
        if (const auto title = node.value_exact<std::string>()) {
            column.title = std::string(trim(*title));
            if (column.title.empty()) fail(key, "a column's title cannot be empty");
        } else if (const auto position = node.value_exact<std::int64_t>()) {
            if (*position < 1 || *position > static_cast<std::int64_t>(MappedLayout::kMaxColumns))
                fail(key, "a column's place counts from 1 to " + std::to_string(MappedLayout::kMaxColumns));
            column.position = static_cast<std::size_t>(*position);
        } else {
            fail(key, "should be a column's title in quotes or its place, counting from 1");
        }
        return column;
    }

    const toml::table& root_;
    MappedLayout layout_;
};

// A TOML basic string.
std::string toml_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string column_value(const ColumnRef& column) {
    return column.position != 0 ? std::to_string(column.position) : toml_text(column.title);
}

std::string list_of(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? "" : ", ") + toml_text(texts[i]);
    return out + "]";
}

}  // namespace

MappedLayout read_layout_text(std::string_view text, const std::string& file_name) {
    if (text.size() > kMaxLayoutFileBytes)
        throw LayoutError(std::string(base_name(file_name)) + ": a layout file may hold at most 64 KiB; this one is larger");
    if (const std::optional<std::string> refusal = toml_text_refusal(text, "a layout file"))
        throw LayoutError(std::string(base_name(file_name)) + *refusal);
    toml::table root;
    try {
        root = toml::parse(text, file_name);
    } catch (const toml::parse_error& wrong) {
        throw LayoutError(std::string(base_name(file_name)) + ", line " + std::to_string(wrong.source().begin.line) + ": " +
                          std::string(wrong.description()));
    }
    return LayoutReader(root, file_name).read();
}

MappedLayout read_layout_file(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = read_settings_file(path, kMaxLayoutFileBytes, "layout file", "64 KiB");
    } catch (const std::runtime_error& failure) {
        throw LayoutError(failure.what());
    }
    return read_layout_text(bytes, platform::utf8_from_path(path));
}

std::string layout_file_text(const MappedLayout& layout) {
    std::ostringstream out;
    out << "# A Quillmere layout: which column of an export holds what.\n";
    out << "name = " << toml_text(layout.name) << "\n";
    out << "bank = " << toml_text(layout.bank) << "\n";
    out << "kind = " << toml_text(layout.card ? "card" : "account") << "\n";
    out << "currency = " << toml_text(layout.currency) << "\n";
    if (!layout.currency_label.empty()) out << "currency_label = " << toml_text(layout.currency_label) << "\n";
    if (!layout.account.empty()) out << "account = " << toml_text(layout.account) << "\n";
    if (!layout.account_label.empty()) out << "account_label = " << toml_text(layout.account_label) << "\n";
    if (!layout.balance_label.empty()) out << "balance_label = " << toml_text(layout.balance_label) << "\n";
    out << "order = "
        << toml_text(layout.order == RowOrder::newest_first ? "newest-first"
                  : layout.order == RowOrder::oldest_first ? "oldest-first"
                                                           : "by-date")
        << "\n";
    out << "\n[recognise]\n";
    if (!layout.header.empty()) out << "header = " << list_of(layout.header) << "\n";
    if (!layout.cells.empty()) {
        std::vector<std::string> kinds;
        for (const CellKind kind : layout.cells)
            kinds.emplace_back(kind == CellKind::date ? "date" : kind == CellKind::money ? "money" : "text");
        out << "cells = " << list_of(kinds) << "\n";
    }
    if (!layout.markers.empty()) out << "markers = " << list_of(layout.markers) << "\n";
    out << "\n[columns]\n";
    out << "date = " << column_value(layout.date) << "\n";
    out << "date_format = " << toml_text(layout.date_format.pattern()) << "\n";
    if (!layout.description.empty()) {
        out << "description = [";
        for (std::size_t i = 0; i < layout.description.size(); ++i)
            out << (i == 0 ? "" : ", ") << column_value(layout.description[i]);
        out << "]\n";
    }
    const auto column_line = [&out](std::string_view key, const ColumnRef& column) {
        if (column.given()) out << key << " = " << column_value(column) << "\n";
    };
    column_line("withdrawal", layout.withdrawal);
    column_line("deposit", layout.deposit);
    column_line("amount", layout.amount);
    if (layout.amount.given())
        out << "amount_sign = "
            << toml_text(layout.amount_sign == AmountSign::negative_is_withdrawal ? "negative-is-withdrawal"
                                                                               : "negative-is-deposit")
            << "\n";
    column_line("balance", layout.balance);
    column_line("account", layout.account_column);
    column_line("currency", layout.currency_column);
    column_line("category", layout.category_column);
    return out.str();
}

std::string layout_file_name(std::string_view layout_name) {
    std::string name;
    for (const char c : layout_name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain) name += c;
        else if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
        else if (!name.empty() && name.back() != '-') name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    if (name.size() > 60) name.resize(60);
    return (name.empty() ? std::string("layout") : name) + ".toml";
}

}  // namespace quillmere
