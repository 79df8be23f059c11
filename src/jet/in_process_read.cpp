// The file-level half of the in-process reader: checks the file, opens it
// with libmdb, reads its object catalogue and finds the table, whose rows
// TableDecoder (table_decoder.cpp) then reads.

#include "jet/in_process_read.h"

#include "jet/jet_text.h"
#include "jet/little_endian.h"
#include "jet/native_file.h"
#include "jet/read_failures.h"
#include "jet/table_decoder.h"
#include "common/ascii.h"
#include "common/failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tolvex::jet {

namespace {

[[noreturn]] void fail(std::int32_t number, const std::string &description)
{
    throw Failure(number, description);
}

struct PageZero
{
    bool jet3 = false;
};

// Reads and checks the start of page 0; `size` gets the file's size.
// Throws naming the file.
PageZero inspectFile(const std::string &path, std::uint64_t *size)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path where = nativePath(path);
    const fs::file_status status = fs::status(where, error);
    if (path.empty() || status.type() == fs::file_type::not_found)
        fail(errors::ProviderFailure, "No se encuentra el archivo " + quoted(path) + ".");
    if (error)
        fail(errors::ProviderFailure, "No se puede acceder al archivo " + quoted(path) + ".");
    if (fs::is_directory(status))
        fail(errors::ProviderFailure, quoted(path) + " es una carpeta, no un archivo de base de datos.");
    if (!fs::is_regular_file(status))
        fail(errors::ProviderFailure, quoted(path) + " no es un archivo normal de base de datos.");
    const std::uintmax_t fileSize = fs::file_size(where, error);
    if (error)
        fail(errors::ProviderFailure, "No se puede acceder al archivo " + quoted(path) + ".");

    errno = 0;
    const FilePtr file = openForReading(path);
    if (!file) {
        if (errno == EACCES || errno == EPERM)
            fail(errors::ProviderFailure, "No se puede leer el archivo " + quoted(path) + ": permiso denegado.");
        fail(errors::ProviderFailure, "No se puede abrir el archivo " + quoted(path) + ".");
    }
    std::array<unsigned char, 0x18> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file.get());

    if (got == 0 && fileSize == 0)
        fail(errors::ProviderFailure, "El archivo " + quoted(path) + " está vacío: no es una base de datos de Access.");
    static constexpr unsigned char magic[4] = {0x00, 0x01, 0x00, 0x00};
    const bool jet = got == head.size() && std::memcmp(head.data(), magic, 4) == 0
                     && (std::memcmp(head.data() + 4, "Standard Jet DB", 16) == 0
                         || std::memcmp(head.data() + 4, "Standard ACE DB", 16) == 0);
    if (!jet)
        fail(errors::ProviderFailure, "El archivo " + quoted(path) + " no es una base de datos de Access (Jet/ACE).");
    if (size)
        *size = fileSize;
    PageZero page;
    page.jet3 = le32(head.data() + 0x14) == MDB_VER_JET3;
    return page;
}

struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// A table definition read by the library, checked before anything else of
// the library walks it.
struct TableDefinition
{
    MdbCatalogEntry entry{};   // the definition points to it: it must not move
    std::unique_ptr<MdbTableDef, TableFreer> def;
};

}   // namespace

void checkJetFile(const std::string &path)
{
    inspectFile(path, nullptr);
}

namespace {

constexpr unsigned maxColumns = 255;   // Jet's limit for a table
constexpr std::uint32_t systemObjectFlags = 0x80000002u;

JetFile openJetFile(const std::string &path)
{
    std::uint64_t size = 0;
    const PageZero page = inspectFile(path, &size);
    const std::uint64_t pageSize = page.jet3 ? 2048 : 4096;
    if (size % pageSize != 0 || size < 3 * pageSize)
        damaged(path, {}, "su tamaño no corresponde a un número entero de páginas (¿está incompleto?)");

    JetFile file;
    file.path = path;
    file.size = size;
    file.pageCount = std::uint32_t(std::min<std::uint64_t>(file.size / std::uint64_t(pageSize), UINT32_MAX));
    file.mdb.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!file.mdb || !file.mdb->fmt || std::uint64_t(file.mdb->fmt->pg_size) != pageSize)
        damaged(path, {}, "no se puede abrir como base de datos");
    if (page.jet3) {
        // Jet 3 keeps its text in the code page its header names (none
        // named: 1252, Western Windows'). Letters of a code page without a
        // table here would come out wrong, so such a file is not read.
        const int number = file.mdb->f->code_page ? int(file.mdb->f->code_page) : 1252;
        file.codePage = findCodePage(number);
        if (!file.codePage)
            fail(errors::ProviderFailure, "El archivo " + quoted(path) + " guarda sus textos en la página de códigos "
                                              + std::to_string(number) + ", que este programa no sabe leer.");
    }

#if MDBTOOLS_H_HAVE_ICONV_H
    MdbHandle *mdb = file.mdb.get();
    // The library converts text to the character set named by MDBICONV
    // when that is set; this program wants UTF-8 whatever the environment.
    const char *target = mdb_target_charset(mdb);
    if (target && !equalsIgnoringAsciiCase(target, "UTF-8") && !equalsIgnoringAsciiCase(target, "UTF8")) {
        const char *source = mdb->f->jet_version == MDB_VER_JET3 ? "CP1252" : "UCS-2LE";
        const iconv_t converter = iconv_open("UTF-8", source);
        if (converter != iconv_t(-1)) {
            if (mdb->iconv_in != iconv_t(-1))
                iconv_close(mdb->iconv_in);
            mdb->iconv_in = converter;
        }
    }
#endif
    return file;
}

// Reads a table definition; false when the library cannot, or when what it
// read is not a table this reader can walk safely.
bool readDefinition(const JetFile &file, TableDefinition &definition)
{
    const unsigned long page = definition.entry.table_pg;
    if (page == 0 || page >= file.pageCount)
        return false;
    // The library reads a definition from any page; only a definition page
    // is one.
    if (mdb_read_pg(file.mdb.get(), page) != file.mdb->fmt->pg_size || file.mdb->pg_buf[0] != MDB_PAGE_TABLE)
        return false;
    definition.def.reset(mdb_read_table(&definition.entry));
    MdbTableDef *def = definition.def.get();
    if (!def || def->num_cols == 0 || def->num_cols > maxColumns || def->num_var_cols > def->num_cols)
        return false;
    if (!mdb_read_columns(def) || !def->columns || def->columns->len != def->num_cols)
        return false;
    for (unsigned i = 0; i < def->num_cols; ++i)
        if (!g_ptr_array_index(def->columns, i))
            return false;
    return true;
}

struct CatalogueObject
{
    std::string name;
    int type = 0;
    unsigned long page = 0;
    std::uint32_t flags = 0;
};

// The objects of the file, from its system table MSysObjects. The
// library's own catalogue read also decodes every object's property blob,
// code that loops for ever or crashes on damaged blobs; the reader needs
// none of them, so the table is read here for four columns.
std::vector<CatalogueObject> readCatalogue(const JetFile &file)
{
    TableDefinition objects;
    objects.entry.mdb = file.mdb.get();
    objects.entry.object_type = MDB_TABLE;
    objects.entry.table_pg = 2;
    std::strcpy(objects.entry.object_name, "MSysObjects");
    if (!readDefinition(file, objects))
        damaged(file.path, {}, "no se puede leer su catálogo de objetos");

    MdbTableDef *def = objects.def.get();
    const auto find = [&](const char *name) -> const MdbColumn * {
        for (unsigned i = 0; i < def->num_cols; ++i) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(def->columns, i));
            if (std::strcmp(column->name, name) == 0)
                return column;
        }
        return nullptr;
    };
    const MdbColumn *id = find("Id"), *name = find("Name"), *type = find("Type"), *flags = find("Flags");
    if (!id || !name || !type || !flags)
        damaged(file.path, {}, "su catálogo de objetos no tiene las columnas de siempre");
    const auto fieldOf = [&](const MdbColumn *column) {
        for (unsigned i = 0; i < def->num_cols; ++i)
            if (g_ptr_array_index(def->columns, i) == column)
                return i;
        return 0u;
    };
    const unsigned idAt = fieldOf(id), nameAt = fieldOf(name), typeAt = fieldOf(type), flagsAt = fieldOf(flags);

    std::vector<CatalogueObject> found;
    TableDecoder reader(file, "MSysObjects", def);
    RawValue value;
    std::string text;
    const auto number = [&](const MdbColumn *column, const MdbField &field) -> std::int64_t {
        reader.decodeField(*column, field, value, text);
        return value.kind == RawValue::Kind::Integer ? value.integer : 0;
    };
    const unsigned long rows = reader.forEachRow([&](const std::vector<MdbField> &fields) {
        CatalogueObject object;
        object.type = int(number(type, fields[typeAt]) & 0x7f);
        object.page = std::uint32_t(number(id, fields[idAt])) & 0x00ffffffu;
        object.flags = std::uint32_t(number(flags, fields[flagsAt]));
        reader.decodeField(*name, fields[nameAt], value, text);
        if (value.kind == RawValue::Kind::Text)
            object.name.assign(value.text.substr(0, MDB_MAX_OBJ_NAME));
        found.push_back(std::move(object));
    });
    if (rows < def->num_rows && found.empty())
        damaged(file.path, {}, "no se puede leer su catálogo de objetos");
    return found;
}

}   // namespace

void readTableInProcess(const std::string &path, const std::string &table, RowSink &sink)
{
    const JetFile file = openJetFile(path);
    const std::vector<CatalogueObject> objects = readCatalogue(file);

    const CatalogueObject *found = nullptr;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (const CatalogueObject &object : objects) {
            if (object.type != MDB_TABLE || (object.flags & systemObjectFlags) != 0)
                continue;
            const bool same = pass == 0 ? table == object.name : equalsIgnoringAsciiCase(table, object.name);
            if (same) {
                found = &object;
                break;
            }
        }
    }
    if (!found)
        fail(errors::NoSuchTable, "La tabla " + quoted(table) + " no existe en el archivo " + quoted(path) + ".");

    TableDefinition definition;
    definition.entry.mdb = file.mdb.get();
    definition.entry.object_type = MDB_TABLE;
    definition.entry.table_pg = found->page;
    definition.entry.flags = int(found->flags);
    std::strncpy(definition.entry.object_name, found->name.c_str(), MDB_MAX_OBJ_NAME);
    if (!readDefinition(file, definition)) {
        if (!definition.def)
            damaged(path, table, "no se puede leer la definición de la tabla");
        damaged(path, table, "no se pueden leer las columnas de la tabla");
    }

    TableDecoder reader(file, table, definition.def.get());
    reader.run(sink);
}

}   // namespace tolvex::jet
