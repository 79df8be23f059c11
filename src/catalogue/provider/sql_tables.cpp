/*
 * Exposes each loaded TableStore to SQLite as a jet_table virtual table, so statements read the
 * stores in place. connect finds the store by its lowercased name and declares its columns.
 * bestIndex writes the wanted order and the used text columns into idxStr; filter parses that back
 * into an order taken from the store, which next, column and rowid then walk. column records, per
 * thread, the row it served, and under RowsOnly gives NULLs, so a caller can collect table rows
 * instead of values.
 */
#include "catalogue/provider/sql_tables.h"

#include "catalogue/provider/table_store.h"
#include "common/ascii.h"

#include <sqlite3.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace tolvex::provider {

namespace {

struct Table
{
    sqlite3_vtab base{};
    std::shared_ptr<TableStore> store;
};

// As in Table, the SQLite base comes first, so the pointer SQLite passes back converts to the
// Cursor. position counts the rows already given, and row() maps it through the sort order when
// there is one.
struct Cursor
{
    sqlite3_vtab_cursor base{};
    TableStore *store = nullptr;
    const std::vector<std::uint32_t> *order = nullptr;   // null: stored order
    std::size_t position = 0;
    std::vector<std::size_t> usedTexts;   // text columns the statement reads

    std::size_t row() const { return order ? (*order)[position] : position; }
};

// Boolean is declared INTEGER, and text columns compare with the JET collation. An unlisted kind
// gives an empty type, which leaves the column with no declared type.
const char *declaredType(jet::ColumnType type)
{
    switch (type) {
    case jet::ColumnType::Boolean:
    case jet::ColumnType::Integer:
        return "INTEGER";
    case jet::ColumnType::Real:
        return "REAL";
    case jet::ColumnType::Text:
        return "TEXT COLLATE JET";
    case jet::ColumnType::Binary:
        return "BLOB";
    }
    return "";
}

// connect reports through its error out-parameter; other callbacks have only the vtab, whose
// earlier message is freed before it is replaced. The result is SQLITE_ERROR either way.
int setError(sqlite3_vtab *tab, char **message, const std::string &text)
{
    if (message) {
        *message = sqlite3_mprintf("%s", text.c_str());
    } else if (tab) {
        sqlite3_free(tab->zErrMsg);
        tab->zErrMsg = sqlite3_mprintf("%s", text.c_str());
    }
    return SQLITE_ERROR;
}

int connect(sqlite3 *db, void *clientData, int argc, const char *const *argv, sqlite3_vtab **out, char **error)
{
    auto *registry = static_cast<TableRegistry *>(clientData);
    if (argc < 3)
        return setError(nullptr, error, "jet_table: falta el nombre de la tabla");
    // The key is lowercased, so the name matches the registry without regard to ASCII case.
    const auto found = registry->find(tableKey(argv[2]));
    if (found == registry->end())
        return setError(nullptr, error, std::string("jet_table: la tabla ") + argv[2] + " no está cargada");

    const TableStore &store = *found->second;
    std::string schema = "CREATE TABLE x(";
    for (std::size_t c = 0; c < store.columnCount(); ++c) {
        if (c)
            schema += ", ";
        schema += quoteIdentifier(store.columnInfo()[c].name);
        schema += ' ';
        schema += declaredType(store.columnInfo()[c].type);
    }
    schema += ")";
    const int rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK)
        return setError(nullptr, error, sqlite3_errmsg(db));

    auto *table = new (std::nothrow) Table;
    if (!table)
        return SQLITE_NOMEM;
    table->store = found->second;
    *out = &table->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *tab)
{
    delete reinterpret_cast<Table *>(tab);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab *tab, sqlite3_index_info *info)
{
    const auto &store = *reinterpret_cast<Table *>(tab)->store;
    const double rows = double(store.rowCount()) + 1.0;
    // No constraint is used: SQLite tests every WHERE term itself. The cost
    // is the same with or without an order, so a plan that leaves the
    // sorting to the table always looks cheaper than one that sorts.
    info->estimatedCost = rows;
    info->estimatedRows = sqlite3_int64(rows);

    // The plan: the order wanted ("+1,+2,+12,"), then which text columns the
    // statement reads ("|" and a bit mask), so a sorted scan can prefetch them.
    std::string plan;
    for (int i = 0; i < info->nOrderBy; ++i) {
        const auto &term = info->aOrderBy[i];
        plan += term.desc ? '-' : '+';
        plan += std::to_string(term.iColumn);
        plan += ',';
    }
    std::uint64_t texts = 0;
    // Only the first 63 columns can be marked, because bit 63 of colUsed stands for every column
    // from 63 on. For example, if text columns 0 and 2 are used, the mask is 5, and ORDER BY
    // column 1 then column 3 descending gives "+1,-3,|5".
    for (std::size_t c = 0; c < store.columnCount() && c < 63; ++c)
        if (store.columnInfo()[c].type == jet::ColumnType::Text && (info->colUsed & (std::uint64_t(1) << c)))
            texts |= std::uint64_t(1) << c;
    plan += '|' + std::to_string(texts);
    info->idxStr = sqlite3_mprintf("%s", plan.c_str());
    if (!info->idxStr)
        return SQLITE_NOMEM;
    info->needToFreeIdxStr = 1;
    // orderByConsumed tells SQLite the rows already come sorted, so it adds no sort of its own;
    // filter has to honour every term.
    info->idxNum = info->nOrderBy;
    if (info->nOrderBy > 0)
        info->orderByConsumed = 1;
    return SQLITE_OK;
}

int open(sqlite3_vtab *tab, sqlite3_vtab_cursor **out)
{
    auto *cursor = new (std::nothrow) Cursor;
    if (!cursor)
        return SQLITE_NOMEM;
    cursor->store = reinterpret_cast<Table *>(tab)->store.get();
    *out = &cursor->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor *cur)
{
    delete reinterpret_cast<Cursor *>(cur);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor *cur, int, const char *idxStr, int, sqlite3_value **)
{
    auto *cursor = reinterpret_cast<Cursor *>(cur);
    // A cursor can be filtered again, so position and order are reset first; without idxStr the
    // rows come in stored order.
    cursor->position = 0;
    cursor->order = nullptr;
    if (!idxStr)
        return SQLITE_OK;

    std::vector<TableStore::SortKey> keys;
    const char *p = idxStr;
    // Each term is a sign, a column number and a comma. Parsing stops at the first character that
    // is neither sign, which is the '|' before the text mask.
    while (*p == '+' || *p == '-') {
        TableStore::SortKey key;
        key.descending = *p++ == '-';
        char *end = nullptr;
        key.column = int(std::strtol(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        keys.push_back(key);
    }
    cursor->usedTexts.clear();
    if (*p == '|') {
        const std::uint64_t texts = std::strtoull(p + 1, nullptr, 10);
        for (std::size_t c = 0; c < 63; ++c)
            if (texts & (std::uint64_t(1) << c))
                cursor->usedTexts.push_back(c);
    }
    if (keys.empty())
        return SQLITE_OK;
    try {
        // The cursor keeps only a pointer to the order the store returns. Exceptions must not
        // cross into SQLite, so here they become its error codes.
        cursor->order = &cursor->store->ordering(keys);
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    } catch (const std::exception &e) {
        return setError(cur->pVtab, nullptr, e.what());
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor *cur)
{
    auto *cursor = reinterpret_cast<Cursor *>(cur);
    ++cursor->position;
    // Sorted rows come from all over memory: fetch the cells of a later row
    // early, and a little later, once those cells are in, its texts.
    constexpr std::size_t cellsAhead = 8, textsAhead = 4;
    const auto *order = cursor->order;
    // Prefetching happens only under a sort. Row position+8 gets its cells and null marks fetched,
    // and row position+4 gets its used texts, because that row's cells were asked for four steps
    // earlier.
    if (order && cursor->position + cellsAhead < order->size()) {
        const std::size_t later = (*order)[cursor->position + cellsAhead];
        const auto *cells = static_cast<const char *>(cursor->store->cellsOf(later));
        __builtin_prefetch(cells);
        __builtin_prefetch(cells + 64);
        __builtin_prefetch(cursor->store->nullsOf(later));
    }
    if (order && cursor->position + textsAhead < order->size()) {
        const std::size_t later = (*order)[cursor->position + textsAhead];
        for (const std::size_t c : cursor->usedTexts)
            __builtin_prefetch(cursor->store->textPlace(later, c));
    }
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cur)
{
    const auto *cursor = reinterpret_cast<Cursor *>(cur);
    return cursor->position >= cursor->store->rowCount();
}

// These are per thread, so a result read on its own thread and a statement run on the caller's
// thread each see their own last row and their own RowsOnly setting.
thread_local std::size_t lastRowRead = 0;
thread_local bool rowsOnly = false;   // see RowsOnly

int column(sqlite3_vtab_cursor *cur, sqlite3_context *context, int index)
{
    const auto *cursor = reinterpret_cast<Cursor *>(cur);
    const TableStore &store = *cursor->store;
    const std::size_t row = cursor->row();
    // The row is recorded before the RowsOnly check, so lastTableRowRead gives it even when no
    // value is produced.
    lastRowRead = row;
    if (rowsOnly) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const std::size_t c = std::size_t(index);
    if (index < 0 || c >= store.columnCount()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    switch (store.kind(row, c)) {
    case TableStore::Kind::Null:
        sqlite3_result_null(context);
        break;
    case TableStore::Kind::Integer:
        sqlite3_result_int64(context, store.integer(row, c));
        break;
    case TableStore::Kind::Real:
        sqlite3_result_double(context, store.real(row, c));
        break;
    case TableStore::Kind::Text: {
        // The store outlives every statement over it: no copy needed.
        const std::string_view text = store.text(row, c);
        sqlite3_result_text(context, text.data(), int(text.size()), SQLITE_STATIC);
        break;
    }
    case TableStore::Kind::Blob: {
        const std::string_view bytes = store.text(row, c);
        sqlite3_result_blob(context, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        break;
    }
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *out)
{
    *out = sqlite3_int64(reinterpret_cast<Cursor *>(cur)->row()) + 1;
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module module{};
    module.iVersion = 1;
    // Create is the same as connect, and destroy the same as disconnect: CREATE VIRTUAL TABLE only
    // attaches an already loaded store, and dropping it removes nothing.
    module.xCreate = connect;
    module.xConnect = connect;
    module.xBestIndex = bestIndex;
    module.xDisconnect = disconnect;
    module.xDestroy = disconnect;
    module.xOpen = open;
    module.xClose = close;
    module.xFilter = filter;
    module.xNext = next;
    module.xEof = eof;
    module.xColumn = column;
    module.xRowid = rowid;
    return module;
}

const sqlite3_module tableModule = makeModule();

}   // namespace

std::size_t lastTableRowRead()
{
    return lastRowRead;
}

RowsOnly::RowsOnly(bool wanted) : m_before(rowsOnly)
{
    // Nesting can only turn the setting on: an inner RowsOnly(false) keeps it on, and each
    // destructor restores what its constructor saw.
    rowsOnly = rowsOnly || wanted;
}

RowsOnly::~RowsOnly()
{
    rowsOnly = m_before;
}

std::string tableKey(std::string_view name)
{
    return lowerAscii(name);
}

std::string quoteIdentifier(std::string_view name)
{
    // A double quote inside the name is doubled, so a"b becomes "a""b".
    std::string quoted = "\"";
    for (char ch : name) {
        quoted += ch;
        if (ch == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

void registerTableModule(sqlite3 *db, TableRegistry *registry)
{
    // The registry is passed as client data with no destructor, so SQLite never frees it, and it
    // has to outlive every table of the module on this handle.
    sqlite3_create_module_v2(db, "jet_table", &tableModule, registry, nullptr);
}

}   // namespace tolvex::provider
