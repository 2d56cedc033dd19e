/*
 * Turns database result sets into Datasets and builds the Mustache context that a map template
 * renders. DatasetFrom converts each stored value into a number or text cell, and CellText decides
 * how a cell prints. MapData gathers the program variables, the first row of each fixed dataset
 * and every map row. It joins each map row to its lookup rows through string keys, after first
 * indexing each lookup table once by its detail fields.
 */
#include "reports/MapData.h"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "reports/ReportValues.h"

namespace tavernix::reports {

namespace mu = kainjow::mustache;

Dataset DatasetFrom(const std::string& name, const store::ResultSet& rows) {
    Dataset d;
    d.name = name;
    d.columns = rows.columns;
    for (const auto& row : rows.rows) {
        std::vector<Dataset::Cell> cells;
        for (const auto& v : row) {
            // Integers are widened to doubles, so every number prints through CellText. Any other
            // kind of value becomes empty text.
            if (const auto* i = std::get_if<std::int64_t>(&v))
                cells.emplace_back(double(*i));
            else if (const auto* r = std::get_if<double>(&v))
                cells.emplace_back(*r);
            else if (const auto* s = std::get_if<std::string>(&v)) {
                // Stored dates are ISO; maps print them the Portuguese way.
                auto date = s->size() == 10 ? Date::fromIso(*s) : std::nullopt;
                cells.emplace_back(date ? date->toDisplay() : *s);
            } else
                cells.emplace_back(std::string{});
        }
        d.rows.push_back(std::move(cells));
    }
    return d;
}

std::string CellText(const Dataset::Cell& cell) {
    if (const auto* s = std::get_if<std::string>(&cell)) return *s;
    const double v = std::get<double>(cell);
    // Whole values print with no decimals, for example 42.0 becomes "42". Values such as 12.5, and
    // whole values of magnitude 1e15 or more, go to FormatAmount with two decimals.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{:.0f}", v);
    return FormatAmount(v, 2);
}

namespace {

// Splits on each ';' and keeps empty parts. For example "A;B" gives {"A","B"}, "A;" gives
// {"A",""}, and "" gives {""}.
std::vector<std::string> Split(const std::string& fields) {
    std::vector<std::string> out;
    std::string current;
    for (char c : fields) {
        if (c == ';') {
            out.push_back(current);
            current.clear();
        } else
            current += c;
    }
    out.push_back(current);
    return out;
}

// The match is exact and case-sensitive. The function returns -1 when no column has that name.
int Column(const Dataset& d, const std::string& name) {
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        if (d.columns[i] == name) return int(i);
    return -1;
}

mu::data RowData(const Dataset& d, const std::vector<Dataset::Cell>& row) {
    mu::data obj{mu::data::type::object};
    // Stops at the shorter of the column list and the row, so a short row simply leaves fields
    // out.
    for (std::size_t i = 0; i < d.columns.size() && i < row.size(); ++i)
        obj.set(d.columns[i], CellText(row[i]));
    return obj;
}

// Each part is ended by '\x1f', so the columns {0,1} of the rows "1","23" and "12","3" give
// different keys. A column of -1 adds an empty part, which keeps the parts in position.
std::string Key(const Dataset&, const std::vector<Dataset::Cell>& row, const std::vector<int>& columns) {
    std::string key;
    for (int c : columns)
        key += (c < 0 ? std::string{} : CellText(row[std::size_t(c)])) + '\x1f';
    return key;
}

} // namespace

mu::data MapData(const Dataset& mapRows, const std::vector<Dataset>& fixedRows, const std::vector<LookupLink>& links,
                 const std::vector<ReportVariable>& variables) {
    mu::data ctx{mu::data::type::object};
    mu::data vars{mu::data::type::object};
    // Category variables are skipped; only named values reach "Var".
    for (const auto& v : variables)
        if (!v.isCategory()) vars.set(v.name, v.value);
    ctx.set("Var", vars);
    for (const auto& fixed : fixedRows)
        ctx.set(fixed.name, fixed.rows.empty() ? mu::data{mu::data::type::object} : RowData(fixed, fixed.rows.front()));

    struct Index {
        const LookupLink* link;
        std::vector<int> masterColumns;
        std::map<std::string, const std::vector<Dataset::Cell>*> rows;
    };
    std::vector<Index> indexes;
    for (const auto& link : links) {
        Index index{&link, {}, {}};
        std::vector<int> detailColumns;
        for (const auto& f : Split(link.masterFields))
            index.masterColumns.push_back(Column(mapRows, f));
        for (const auto& f : Split(link.detailFields))
            detailColumns.push_back(Column(link.table, f));
        // emplace does not replace an existing key, so when several rows share a key, the first of
        // them is the one that matches.
        for (const auto& row : link.table.rows)
            index.rows.emplace(Key(link.table, row, detailColumns), &row); // first match wins
        indexes.push_back(std::move(index));
    }

    mu::data list{mu::data::type::list};
    for (const auto& row : mapRows.rows) {
        mu::data obj = RowData(mapRows, row);
        for (const auto& index : indexes) {
            // A map row with no matching lookup row still gets an empty object under the lookup's
            // name.
            auto found = index.rows.find(Key(mapRows, row, index.masterColumns));
            obj.set(index.link->dataset, found == index.rows.end() ? mu::data{mu::data::type::object}
                                                                   : RowData(index.link->table, *found->second));
        }
        list.push_back(obj);
    }
    // An unnamed map dataset is published as "frxMapas".
    ctx.set(mapRows.name.empty() ? "frxMapas" : mapRows.name, list);
    return ctx;
}

} // namespace tavernix::reports
