#pragma once

#include "viewer/core/CatalogueDatabase.h"

#include <QObject>
#include <QString>

#include <array>

class CatalogueQuery;
struct LanguageResult;

// One column of the search result as the grid shows it: its label and its
// width in characters. The language files find the label by the component's
// name ("FDQuery1" + column), so each field is a named object of its own. The
// label is the query's header data for the column, so that the grid's header
// and the field never disagree.
class TField : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString displayLabel READ DisplayLabel WRITE setDisplayLabel NOTIFY changed)
    Q_PROPERTY(int displayWidth READ DisplayWidth WRITE setDisplayWidth NOTIFY changed)
    Q_PROPERTY(int size READ Size CONSTANT)
public:
    TField(const CatalogueField &field, CatalogueQuery *query, QObject *parent);

    CatalogueColumn column() const { return m_column; }
    int index() const { return CatalogueColumns::index(m_column); }
    QString FieldName() const;
    QString DisplayLabel() const;
    int DisplayWidth() const { return m_width; }
    int Size() const { return m_size; } // declared text size; 0 for the integer columns

    void setDisplayLabel(const QString &label);
    void setDisplayWidth(int width);

signals:
    void changed();

private:
    CatalogueColumn m_column;
    const char *m_name;
    CatalogueQuery *m_query;
    int m_width;
    int m_size;
};

// The data module: the catalogue database's connection and the search query
// that the database build and the search window share, with the query's ten
// fields. The database lies beside the executable, named after it.
class TDM : public QObject
{
    Q_OBJECT
public:
    // `executablePath` names the database ("<folder>/<name>.tpms") and the
    // folder the build reads the regions from.
    TDM(const QString &settingsPath, const QString &executablePath, QObject *parent = nullptr);
    ~TDM() override;

    CatalogueDatabase *FDConnection1() const { return m_connection; }
    CatalogueQuery *FDQuery1() const { return m_query; }
    TField *field(int i) const { return m_fields[size_t(i)]; }
    TField *field(CatalogueColumn column) const { return field(CatalogueColumns::index(column)); }

    const QString &settingsPath() const { return m_settingsPath; }
    // The executable's folder, ending in a separator, and the database's file name.
    QString programFolder() const;
    QString databaseName() const;
    QString databasePath() const { return m_databasePath; }

    // DbPassword, read afresh from the settings file on every call, so that an
    // edit of the file takes effect at the next connection.
    QString password() const;

    // Drops the connection (the query empties), connects anew with the current
    // password and opens all rows. False when the database cannot be opened;
    // access() then says why.
    bool Conn();
    CatalogueDatabase::Access access() const { return m_access; }

    // The fields' labels from an applied language file (section CarvioSearch,
    // by component name): a field keeps its label where the file gives none.
    void applyLanguage(const LanguageResult &language);

private:
    QString m_settingsPath;
    QString m_databasePath;
    CatalogueDatabase::Access m_access = CatalogueDatabase::Access::NoDatabase;
    CatalogueDatabase *m_connection = nullptr;
    CatalogueQuery *m_query = nullptr;
    std::array<TField *, CatalogueSql::kFieldCount> m_fields{};
};
