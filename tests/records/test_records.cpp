// Calibration records without a server: the record made from a run's result (figures flattened,
// files, the trend fields), the step figures' mapping, the database locations, the CSV and JSON
// exports and the trend, and the SQLite store on a temporary file: the schema created and
// migrated from an older version, a newer one refused, inserts idempotent, the round trip of
// every field, and the spool's delivery when the database is away and back.
#include "records/recordexport.h"
#include "records/recordspool.h"
#include "records/recordstore.h"
#include "records/runrecord.h"
#include "records/sampleresult.h"
#include "records/stepfigures.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>

namespace {

const RecordFigure* findFigure(const QList<RecordFigure>& figures, int step, const QString& name,
                               const QString& plane = QString())
{
    for (const RecordFigure& f : figures)
        if (f.step == step && f.name == name && f.plane == plane) return &f;
    return nullptr;
}

RunRecord recordOf(const QJsonObject& result)
{
    RunRecord r;
    QString error;
    if (!recordFromResult(result, r, &error)) qWarning("%s", qPrintable(error));
    return r;
}

// One field of RFC 4180 CSV text per row and column.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r')) {
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    RecordLocation sqliteAt(const QString& name) const
    {
        return parseRecordLocation(QStringLiteral("sqlite:") + m_dir.filePath(name), m_dir.path(), nullptr);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- The record ----

    void figuresFlattened()
    {
        const QJsonObject figures{{"doffset", -3},
                                  {"autoDoffset", true},
                                  {"set", "UserSet0"},
                                  {"exposures", QJsonArray{100.5, 200}},
                                  {"b", QJsonArray{QJsonObject{{"row", 0}, {"mean", 1.5}}}},
                                  {"limits", QJsonObject{{"maxPrnu", 0.5}}},
                                  {"notMeasured", QJsonValue::Null},
                                  {"planes", QJsonArray{QJsonObject{{"plane", "R"}, {"prnuAfter", 0.25}},
                                                        QJsonObject{{"plane", "G"}, {"prnuAfter", QJsonValue::Null}}}}};
        const QList<RecordFigure> f = flattenFigures(3, figures);
        QCOMPARE(f.size(), 11);
        QCOMPARE(findFigure(f, 3, "doffset")->value, -3.0);
        QCOMPARE(findFigure(f, 3, "autoDoffset")->value, 1.0);
        QCOMPARE(findFigure(f, 3, "autoDoffset")->text, QStringLiteral("true"));
        QVERIFY(!findFigure(f, 3, "set")->hasValue());
        QCOMPARE(findFigure(f, 3, "set")->text, QStringLiteral("UserSet0"));
        QCOMPARE(findFigure(f, 3, "exposures[0]")->value, 100.5);
        QCOMPARE(findFigure(f, 3, "exposures[1]")->value, 200.0);
        QCOMPARE(findFigure(f, 3, "b[0].row")->value, 0.0);
        QCOMPARE(findFigure(f, 3, "b[0].mean")->value, 1.5);
        QCOMPARE(findFigure(f, 3, "limits.maxPrnu")->value, 0.5);
        QVERIFY(!findFigure(f, 3, "notMeasured")->hasValue());
        QCOMPARE(findFigure(f, 3, "planes.prnuAfter", "R")->value, 0.25);
        QVERIFY(!findFigure(f, 3, "planes.prnuAfter", "G")->hasValue());
        QVERIFY(!findFigure(f, 3, "planes.plane", "R"));
        // Two planes of one name stay apart.
        const QList<RecordFigure> twice = flattenFigures(
            0, QJsonObject{{"planes",
                            QJsonArray{QJsonObject{{"plane", "L"}, {"x", 1}}, QJsonObject{{"plane", "L"}, {"x", 2}}}}});
        QCOMPARE(findFigure(twice, 0, "planes.x", "L")->value, 1.0);
        QCOMPARE(findFigure(twice, 0, "planes.x#2", "L")->value, 2.0);
    }

    void recordFromAResult()
    {
        const QDateTime t0 = QDateTime::fromString(QStringLiteral("2024-05-01T08:00:00.250Z"), Qt::ISODateWithMs);
        const RunRecord r = recordOf(sampleResult(QStringLiteral("SN1"), 0.125, 0.0625, t0, QStringLiteral("run-1")));
        QCOMPARE(r.runId, QStringLiteral("run-1"));
        QCOMPARE(r.serial, QStringLiteral("SN1"));
        QCOMPARE(r.firmware, QStringLiteral("1.0.0"));
        QCOMPARE(r.operatorName, QStringLiteral("张三"));
        QCOMPARE(r.started, t0);
        QCOMPARE(r.ended, t0.addMSecs(1000));
        QCOMPARE(r.durationMs, 1000);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.steps.size(), 5);
        QCOMPARE(r.steps[0].options.value("auto-doffset").toBool(), true);
        QCOMPARE(r.steps[0].durationMs, 300);
        QCOMPARE(r.steps[4].outcome, QStringLiteral("skipped"));
        QCOMPARE(r.files.size(), 1);
        QCOMPARE(r.files[0].step, 2);
        QCOMPARE(r.files[0].bytes, 1234);
        QCOMPARE(r.verdict, QStringLiteral("pass"));
        QCOMPARE(r.prnuAfter, 0.125);
        QCOMPARE(r.dsnuAfter, 0.0625);
        QCOMPARE(r.defectsAfter, 0);
        QCOMPARE(findFigure(r.figures, 0, "doffset")->value, -2.0);
        QCOMPARE(findFigure(r.figures, 1, "exposures[1]")->value, 240.25);
        // A PRNU that could not be measured leaves the run without one.
        const RunRecord n = recordOf(sampleResult(QStringLiteral("SN1"), kNoFigure, 0.0625));
        QVERIFY(std::isnan(n.prnuAfter));
        QCOMPARE(n.dsnuAfter, 0.0625);
        QCOMPARE(n.verdict, QStringLiteral("fail"));
    }

    void resultsThatAreNoRecord()
    {
        RunRecord r;
        QString error;
        QJsonObject result = sampleResult(QStringLiteral("SN1"), 0.1, 0.1);
        result.remove(QStringLiteral("runId"));
        QVERIFY(!recordFromResult(result, r, &error));
        QVERIFY(error.contains(QStringLiteral("runId")));
        result = sampleResult(QStringLiteral("SN1"), 0.1, 0.1);
        result.insert(QStringLiteral("startedAt"), QStringLiteral("yesterday"));
        QVERIFY(!recordFromResult(result, r, &error));
        QVERIFY(error.contains(QStringLiteral("startedAt")));
        result = sampleResult(QStringLiteral("SN1"), 0.1, 0.1);
        result.remove(QStringLiteral("steps"));
        QVERIFY(!recordFromResult(result, r, &error));
        QVERIFY(error.contains(QStringLiteral("steps")));
    }

    void fileDigests()
    {
        QFile f(m_dir.filePath(QStringLiteral("abc.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("abc");
        f.close();
        const RecordFile d = fileDigest(f.fileName(), 2);
        QCOMPARE(d.sha256, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(d.bytes, 3);
        QCOMPARE(d.step, 2);
        const RecordFile none = fileDigest(m_dir.filePath(QStringLiteral("missing")));
        QVERIFY(none.sha256.isEmpty());
        QCOMPARE(none.bytes, -1);
    }

    // ---- Step figures ----

    void rowSummariesExact()
    {
        const QJsonArray rows = rowSummaries({{1.0, 2.0, 3.0, 4.0}, {}});
        QCOMPARE(rows.size(), 2);
        const QJsonObject a = rows[0].toObject();
        QCOMPARE(a.value("columns").toInt(), 4);
        QCOMPARE(a.value("mean").toDouble(), 2.5);
        QCOMPARE(a.value("min").toDouble(), 1.0);
        QCOMPARE(a.value("max").toDouble(), 4.0);
        QCOMPARE(a.value("std").toDouble(), std::sqrt(1.25));
        QCOMPARE(rows[1].toObject().value("columns").toInt(), 0);
        QVERIFY(!rows[1].toObject().contains("mean"));
    }

    void exposuresFromTheSeriesReports()
    {
        const QJsonArray messages{QJsonObject{{"progress", 20}, {"text", "明场校正-曝光范围自动检测中"}},
                                  QJsonObject{{"progress", 55}, {"text", "曝光设为 158.766 us, 第 1 张图像采集完成"}},
                                  QJsonObject{{"progress", 80}, {"text", "曝光设为 1200 us, 第 2 张图像采集完成"}},
                                  QJsonObject{{"progress", 90}, {"text", "曝光设为 abc us"}}};
        QCOMPARE(exposuresFromMessages(messages), (QVector<double>{158.766, 1200.0}));
        // A run in English wrote the same messages translated; the Chinese ones of older runs still count.
        struct English : QTranslator {
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                return qstrcmp(context, "CameraServer") == 0 && QString::fromUtf8(source).startsWith("曝光设为")
                           ? QStringLiteral("Exposure set to %1 us, frame %2 captured")
                           : QString();
            }
        } english;
        QVERIFY(QCoreApplication::installTranslator(&english));
        const QJsonArray mixed{QJsonObject{{"text", "Exposure set to 42.5 us, frame 1 captured"}},
                               QJsonObject{{"text", "Exposure set to x us, frame 2 captured"}},
                               QJsonObject{{"text", "曝光设为 1200 us, 第 2 张图像采集完成"}}};
        QCOMPARE(exposuresFromMessages(mixed), (QVector<double>{42.5, 1200.0}));
        QVERIFY(QCoreApplication::removeTranslator(&english));
        const QJsonObject bright = brightStepFigures({{1.0, 1.5}}, {1.25}, 3, {158.766}, 1, 2, 180);
        QCOMPARE(bright.value("exposures").toArray(), (QJsonArray{158.766}));
        QCOMPARE(bright.value("kRows").toArray(), (QJsonArray{2}));
        QCOMPARE(bright.value("k").toArray()[0].toObject().value("max").toDouble(), 1.5);
        QCOMPARE(bright.value("gainMax").toDouble(), 2.0);
        const QJsonObject dark = darkStepFigures({{3.0, 5.0}}, -4, 1, 1, true);
        QCOMPARE(dark.value("doffset").toInt(), -4);
        QCOMPARE(dark.value("bRows").toArray(), (QJsonArray{2}));
        QCOMPARE(dark.value("b").toArray()[0].toObject().value("mean").toDouble(), 4.0);
        QCOMPARE(bright.value("pixelMax").toInt(), 180);
        // A setting out of its range is no figure: null, never a number read from it.
        const QJsonObject refused = darkStepFigures({}, std::nan(""), std::nan(""), 3, false);
        QVERIFY(refused.value("doffset").isNull());
        QVERIFY(refused.value("gainMin").isNull());
        QCOMPARE(refused.value("gainMax").toDouble(), 3.0);
    }

    void verificationFigures()
    {
        VerifyReport r;
        r.gain = 2.0;
        r.exposure = 150.0;
        r.bits = 2;
        // The record keys a plane by its key, not by the name shown in the run's language.
        VerifyPlane p;
        p.name = QStringLiteral("red as shown");
        p.key = QStringLiteral("R");
        p.before.dsnu = 1.5;
        p.before.prnu = 2.5;
        p.before.defects = {3, 9};
        p.after.dsnu = 0.125;
        p.after.prnu = 0.25;
        p.after.brightMean = 600.0;
        VerifyPlane q = p;
        q.name = QStringLiteral("green as shown");
        q.key = QStringLiteral("G");
        q.after.prnu = std::numeric_limits<double>::quiet_NaN();
        r.planes = {p, q};
        const QJsonObject f = verifyStepFigures(r);
        QCOMPARE(f.value("passes").toBool(), false);  // a PRNU that could not be had fails
        QCOMPARE(f.value("verdict").toString(), QStringLiteral("fail"));
        QCOMPARE(f.value("exposureUs").toDouble(), 150.0);
        QCOMPARE(f.value("bits").toInt(), 16);
        const QJsonArray planes = f.value("planes").toArray();
        QCOMPARE(planes[0].toObject().value("plane").toString(), QStringLiteral("R"));
        QCOMPARE(planes[1].toObject().value("plane").toString(), QStringLiteral("G"));
        QCOMPARE(planes[0].toObject().value("prnuAfter").toDouble(), 0.25);
        QCOMPARE(planes[0].toObject().value("defectsBefore").toInt(), 2);
        QCOMPARE(planes[0].toObject().value("passes").toBool(), true);
        QVERIFY(planes[1].toObject().value("prnuAfter").isNull());
        // Written out and read back, "not measurable" stays null, never a number.
        const QJsonObject back = QJsonDocument::fromJson(QJsonDocument(f).toJson()).object();
        QVERIFY(back.value("planes").toArray()[1].toObject().value("prnuAfter").isNull());
    }

    // ---- Locations ----

    void locations()
    {
        QString error;
        RecordLocation l = parseRecordLocation(QString(), QStringLiteral("/doc/FPN"), &error);
        QCOMPARE(l.kind, RecordLocation::Sqlite);
        QCOMPARE(l.path, QStringLiteral("/doc/FPN/records.sqlite"));
        l = parseRecordLocation(QStringLiteral("sqlite:plant.db"), QStringLiteral("/doc/FPN"), &error);
        QCOMPARE(l.path, QStringLiteral("/doc/FPN/plant.db"));
        l = parseRecordLocation(QStringLiteral("sqlite:///srv/r.db"), QStringLiteral("/doc/FPN"), &error);
        QCOMPARE(l.path, QStringLiteral("/srv/r.db"));
        l = parseRecordLocation(QStringLiteral("/srv/r2.db"), QStringLiteral("/doc"), &error);
        QCOMPARE(l.kind, RecordLocation::Sqlite);
        QCOMPARE(l.path, QStringLiteral("/srv/r2.db"));

        l = parseRecordLocation(QStringLiteral("postgresql://calib:s%3Acret@db.plant:5433/records?sslmode=require"),
                                QString(), &error);
        QCOMPARE(l.kind, RecordLocation::Postgres);
        QCOMPARE(l.host, QStringLiteral("db.plant"));
        QCOMPARE(l.port, 5433);
        QCOMPARE(l.user, QStringLiteral("calib"));
        QCOMPARE(l.password, QStringLiteral("s:cret"));
        QCOMPARE(l.database, QStringLiteral("records"));
        QCOMPARE(l.options, QStringLiteral("connect_timeout=5;sslmode=require"));
        QCOMPARE(l.shown(), QStringLiteral("postgresql://calib@db.plant:5433/records"));
        QVERIFY(!l.shown().contains(QStringLiteral("cret")));

        l = parseRecordLocation(QStringLiteral("postgres://lsx@/records?host=%2Ftmp%2Fpg&connect_timeout=2"), QString(),
                                &error);
        QCOMPARE(l.host, QStringLiteral("/tmp/pg"));
        QCOMPARE(l.options, QStringLiteral("connect_timeout=2"));
        QCOMPARE(l.shown(), QStringLiteral("postgresql://lsx@/records?host=/tmp/pg"));

        const QStringList bad{"postgresql://db.plant", "postgresql://db.plant:99999/r", "mysql://db/r",
                              "sqlite:", "postgresql://h/r?x"};
        for (const QString& text : bad) {
            error.clear();
            l = parseRecordLocation(text, QString(), &error);
            QVERIFY2(l.kind == RecordLocation::Invalid, qPrintable(text));
            QVERIFY2(!error.isEmpty() && error == l.problem, qPrintable(text));
        }
        QVERIFY(parseRecordLocation(QStringLiteral("mysql://db/r"), QString(), &error).kind == RecordLocation::Invalid);
        QVERIFY(error.contains(QStringLiteral("未知的记录数据库地址")));
    }

    void settingsOfTheStation()
    {
        const QString ini = m_dir.filePath(QStringLiteral("station.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("Station/Id"), QStringLiteral("line-3"));
            s.setValue(QStringLiteral("Records/Url"), QStringLiteral("postgresql://db/records"));
        }
        RecordSettings s = readRecordSettings(ini, m_dir.path());
        QCOMPARE(s.station, QStringLiteral("line-3"));
        QCOMPARE(s.location.kind, RecordLocation::Postgres);
        QCOMPARE(s.spoolDir, m_dir.filePath(QStringLiteral("records-spool")));
        s = readRecordSettings(ini, m_dir.path(), QStringLiteral("sqlite:x.db"));
        QCOMPARE(s.location.kind, RecordLocation::Sqlite);
        s = readRecordSettings(m_dir.filePath(QStringLiteral("none.ini")), m_dir.path());
        QCOMPARE(s.station, QSysInfo::machineHostName());
        QCOMPARE(s.location.path, m_dir.filePath(QStringLiteral("records.sqlite")));
        QVERIFY(!loginName().isEmpty());
    }

    // ---- Exports ----

    void csvAndTrend()
    {
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        QList<RunRecord> runs{recordOf(sampleResult(QStringLiteral("SN,1"), 0.25, 0.125, t0.addSecs(60))),
                              recordOf(sampleResult(QStringLiteral("SN,1"), 0.75, 0.5, t0))};
        RunRecord plain = recordOf(sampleResult(QStringLiteral("SN,1"), 0.25, 0.125, t0.addSecs(30)));
        plain.steps.removeAt(3);  // no verification: no trend point
        runs << plain;
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(runsCsv(runs)));
        QCOMPARE(rows.size(), 4);
        const QStringList header = rows[0];
        QCOMPARE(header.size(), 26);
        for (const QStringList& row : rows) QCOMPARE(row.size(), header.size());
        const int serial = int(header.indexOf("serial")), files = int(header.indexOf("files")),
                  exposures = int(header.indexOf("exposures_us")), prnu = int(header.indexOf("prnu_after_percent")),
                  doffset = int(header.indexOf("doffset")), op = int(header.indexOf("operator"));
        QCOMPARE(rows[1][serial], QStringLiteral("SN,1"));
        QCOMPARE(rows[1][files], QStringLiteral("/data/cam, \"A\".FAC.FPN=") + QString(64, QLatin1Char('a')));
        QCOMPARE(rows[1][exposures], QStringLiteral("120.5;240.25"));
        QCOMPARE(rows[1][prnu], QStringLiteral("0.25"));
        QCOMPARE(rows[1][doffset], QStringLiteral("-2"));
        QCOMPARE(rows[1][op], QStringLiteral("张三"));
        QCOMPARE(rows[2][prnu], QStringLiteral("0.75"));

        const QList<TrendPoint> trend = trendSeries(runs);
        QCOMPARE(trend.size(), 2);
        QCOMPARE(trend[0].prnu, 0.75);  // oldest first
        QCOMPARE(trend[1].prnu, 0.25);
        QCOMPARE(trend[1].dsnu, 0.125);

        const QJsonObject json = runsJson(runs, QStringLiteral("SN,1"));
        QCOMPARE(json.value("runs").toArray().size(), 3);
        QCOMPARE(json.value("runs").toArray()[0].toObject().value("prnuAfter").toDouble(), 0.25);
        QString error;
        QVERIFY(!writeRunsCsv(QStringLiteral("/proc/none/x.csv"), runs, &error));
        QVERIFY(error.contains(QStringLiteral("/proc/none/x.csv")));
    }

    // ---- The SQLite store ----

    void sqliteRoundTrip()
    {
        RecordStore store(sqliteAt(QStringLiteral("round.sqlite")));
        QVERIFY2(store.open(), qPrintable(store.error()));
        QCOMPARE(store.versionFound(), 0);
        const QJsonObject result = sampleResult(QStringLiteral("SN-RT"), 0.125, kNoFigure);
        const RunRecord r = recordOf(result);
        QCOMPARE(store.insert(r), RecordStore::Insert::Stored);
        QCOMPARE(store.insert(r), RecordStore::Insert::AlreadyStored);
        QCOMPARE(store.count(r.runId), 1);

        QList<RunRecord> runs;
        QVERIFY(store.runs(QStringLiteral("SN-RT"), runs));
        QCOMPARE(runs.size(), 1);
        const RunRecord& back = runs.first();
        QCOMPARE(back.runId, r.runId);
        QCOMPARE(back.started, r.started);
        QCOMPARE(back.ended, r.ended);
        QCOMPARE(back.operatorName, r.operatorName);
        QCOMPARE(back.firmware, r.firmware);
        QCOMPARE(back.exitCode, r.exitCode);
        QCOMPARE(back.verdict, r.verdict);
        QCOMPARE(back.prnuAfter, 0.125);
        QVERIFY(std::isnan(back.dsnuAfter));
        QCOMPARE(back.result, result);
        QCOMPARE(back.steps.size(), r.steps.size());
        for (int i = 0; i < r.steps.size(); ++i) {
            QCOMPARE(back.steps[i].name, r.steps[i].name);
            QCOMPARE(back.steps[i].options, r.steps[i].options);
            QCOMPARE(back.steps[i].outcome, r.steps[i].outcome);
            QCOMPARE(back.steps[i].durationMs, r.steps[i].durationMs);
            QCOMPARE(back.steps[i].messages, r.steps[i].messages);
        }
        QCOMPARE(back.figures.size(), r.figures.size());
        for (const RecordFigure& f : r.figures) {
            const RecordFigure* g = findFigure(back.figures, f.step, f.name, f.plane);
            QVERIFY2(g, qPrintable(f.name));
            QCOMPARE(g->hasValue(), f.hasValue());
            if (f.hasValue()) QCOMPARE(g->value, f.value);
            QCOMPARE(g->text, f.text);
        }
        QCOMPARE(back.files.size(), 1);
        QCOMPARE(back.files[0].path, r.files[0].path);
        QCOMPARE(back.files[0].sha256, r.files[0].sha256);
        QCOMPARE(back.files[0].bytes, 1234);

        QStringList serials;
        QVERIFY(store.serials(serials));
        QCOMPARE(serials, QStringList{QStringLiteral("SN-RT")});
        QVERIFY(store.runs(QStringLiteral("SN-OTHER"), runs));
        QVERIFY(runs.isEmpty());
        RunRecord one;
        QVERIFY(store.run(r.runId, one));
        QCOMPARE(one.serial, QStringLiteral("SN-RT"));
        QVERIFY(!store.run(QStringLiteral("no-such-run"), one));
        QVERIFY(store.error().isEmpty());
    }

    // A database of version 1 (no trend columns) is brought to the current version at open, and
    // the runs it holds get their trend figures from their own figures.
    void migrationFromVersionOne()
    {
        const RecordLocation where = sqliteAt(QStringLiteral("old.sqlite"));
        const RunRecord r = recordOf(sampleResult(QStringLiteral("SN-OLD"), 0.375, 0.25));
        {
            RecordStore old(where);
            QVERIFY2(old.open(1), qPrintable(old.error()));
            QCOMPARE(old.insert(r), RecordStore::Insert::Stored);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(where.path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT version FROM schema_info")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            QVERIFY(!q.exec(QStringLiteral("SELECT prnu_after FROM runs")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        RecordStore store(where);
        QVERIFY2(store.open(), qPrintable(store.error()));
        QCOMPARE(store.versionFound(), 1);
        QList<RunRecord> runs;
        QVERIFY(store.runs(QStringLiteral("SN-OLD"), runs));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].prnuAfter, 0.375);
        QCOMPARE(runs[0].dsnuAfter, 0.25);
        QCOMPARE(runs[0].defectsAfter, 0);
        RecordStore again(where);
        QVERIFY(again.open());
        QCOMPARE(again.versionFound(), kRecordSchemaVersion);
    }

    // Records written before the planes had keys name them as the Chinese interface showed them
    // ("黑白", "传感器行N", "通道N"): read from the database, from a spooled result or from a
    // result's JSON, they are the keys, the same plane as a newer record's.
    void olderPlaneNamesReadAsKeys()
    {
        QCOMPARE(recordPlane(QStringLiteral("\u9ED1\u767D")), QStringLiteral("mono"));
        QCOMPARE(recordPlane(QStringLiteral("\u4F20\u611F\u5668\u884C0")), QStringLiteral("line0"));
        QCOMPARE(recordPlane(QStringLiteral("\u4F20\u611F\u5668\u884C12")), QStringLiteral("line12"));
        QCOMPARE(recordPlane(QStringLiteral("\u901A\u90534")), QStringLiteral("channel4"));
        for (const QString& kept :
             {QStringLiteral("mono"), QStringLiteral("line3"), QStringLiteral("R"), QStringLiteral("channel4"),
              QStringLiteral("\u901A\u9053"), QStringLiteral("\u901A\u9053x"), QStringLiteral("x\u9ED1\u767D")})
            QCOMPARE(recordPlane(kept), kept);

        const QString serial = QStringLiteral("SN-PLANES");
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        const QJsonObject viaDatabase = sampleResult(serial, 0.375, 0.25, t0);  // its plane "黑白"
        const QJsonObject viaSpool = sampleResult(serial, 0.25, 0.25, t0.addSecs(10));
        QJsonObject newer = sampleResult(serial, 0.125, 0.5, t0.addSecs(20));
        {
            // A newer run's plane as the step figures give it now: the key.
            QJsonArray steps = newer.value("steps").toArray();
            QJsonObject verify = steps[3].toObject();
            QJsonObject figures = verify.value("figures").toObject();
            QJsonObject plane = figures.value("planes").toArray()[0].toObject();
            QCOMPARE(plane.value("plane").toString(), QStringLiteral("\u9ED1\u767D"));
            plane.insert("plane", QStringLiteral("mono"));
            figures.insert("planes", QJsonArray{plane});
            verify.insert("figures", figures);
            steps[3] = verify;
            newer.insert("steps", steps);
        }
        const RecordLocation where = sqliteAt(QStringLiteral("planes.sqlite"));
        {
            RecordStore store(where);
            QVERIFY2(store.open(), qPrintable(store.error()));
            QCOMPARE(store.insert(recordOf(viaDatabase)), RecordStore::Insert::Stored);
        }
        {
            // That run's rows as the store held them before: the plane by its Chinese name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            db.setDatabaseName(where.path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE figures SET plane = '\u9ED1\u767D' WHERE plane = 'mono'")));
            QCOMPARE(q.numRowsAffected(), 5);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        // One run as its result was spooled before, the other as a newer run delivers it.
        const QString spool = m_dir.filePath(QStringLiteral("spool-planes"));
        QString error;
        QVERIFY2(RecordSpool(spool).put(viaSpool, &error), qPrintable(error));
        const Delivery d = deliverRecord(newer, where, spool);
        QVERIFY2(d.stored, qPrintable(d.message));
        QCOMPARE(d.othersSent, 1);

        RecordStore store(where);
        QVERIFY(store.open());
        QList<RunRecord> runs;
        QVERIFY(store.runs(serial, runs));
        QCOMPARE(runs.size(), 3);
        const double prnuAfter[] = {0.375, 0.25, 0.125};
        for (int i = 0; i < 3; ++i) {
            QSet<QString> planes;
            for (const RecordFigure& f : runs[i].figures)
                if (!f.plane.isEmpty()) planes.insert(f.plane);
            QCOMPARE(planes, QSet<QString>{QStringLiteral("mono")});
            const RecordFigure* prnu =
                findFigure(runs[i].figures, 3, QStringLiteral("planes.prnuAfter"), QStringLiteral("mono"));
            QVERIFY(prnu);
            QCOMPARE(prnu->value, prnuAfter[i]);
            QCOMPARE(runs[i].prnuAfter, prnuAfter[i]);
        }
    }

    void newerSchemaRefused()
    {
        const RecordLocation where = sqliteAt(QStringLiteral("newer.sqlite"));
        {
            RecordStore s(where);
            QVERIFY(s.open());
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bump"));
            db.setDatabaseName(where.path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE schema_info SET version = 99")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bump"));
        RecordStore store(where);
        QVERIFY(!store.open());
        QVERIFY2(store.error().contains(QStringLiteral("版本 99 高于本程序支持的版本 2")), qPrintable(store.error()));
        QCOMPARE(store.insert(recordOf(sampleResult(QStringLiteral("X"), 0.1, 0.1))), RecordStore::Insert::Failed);
    }

    void unwritableSqlite()
    {
        RecordStore store(
            parseRecordLocation(QStringLiteral("sqlite:/proc/no/such/records.sqlite"), QString(), nullptr));
        QVERIFY(!store.open());
        QVERIFY(store.error().contains(QStringLiteral("/proc/no/such")));
    }

    // ---- The spool ----

    void spoolWhileTheDatabaseIsAway()
    {
        const QString spool = m_dir.filePath(QStringLiteral("spool-a"));
        // A server that cannot be reached: its socket folder does not exist.
        const RecordLocation away = parseRecordLocation(
            QStringLiteral("postgresql://lsx@/records?host=") + m_dir.filePath(QStringLiteral("no-server")), QString(),
            nullptr);
        const QJsonObject first = sampleResult(QStringLiteral("SN-SP"), 0.1, 0.1);
        QElapsedTimer t;
        t.start();
        Delivery d = deliverRecord(first, away, spool);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!d.stored);
        QVERIFY(d.spooled);
        QCOMPARE(d.pending, 1);
        QVERIFY2(d.message.contains(QStringLiteral("本次记录已暂存在")), qPrintable(d.message));
        QCOMPARE(RecordSpool(spool).pending().size(), 1);
        d = deliverRecord(sampleResult(QStringLiteral("SN-SP"), 0.2, 0.2), away, spool);
        QCOMPARE(d.pending, 2);

        // The database answers again: the next run's delivery sends all three, once each.
        const RecordLocation back = sqliteAt(QStringLiteral("spool.sqlite"));
        const QJsonObject third = sampleResult(QStringLiteral("SN-SP"), 0.3, 0.3);
        d = deliverRecord(third, back, spool);
        QVERIFY2(d.stored, qPrintable(d.message));
        QCOMPARE(d.othersSent, 2);
        QCOMPARE(d.pending, 0);
        QVERIFY(d.message.contains(QStringLiteral("另有 2 条暂存的记录已发送。")));
        QVERIFY(RecordSpool(spool).pending().isEmpty());
        RecordStore store(back);
        QVERIFY(store.open());
        QList<RunRecord> runs;
        QVERIFY(store.runs(QStringLiteral("SN-SP"), runs));
        QCOMPARE(runs.size(), 3);

        // A record sent before its file left the spool (a crash between the two) is not doubled.
        RecordSpool s(spool);
        QString error;
        QVERIFY(s.put(first, &error));
        const RecordSpool::Sent sent = s.send(store);
        QCOMPARE(sent.stored, 0);
        QCOMPARE(sent.already, 1);
        QCOMPARE(sent.left, 0);
        QCOMPARE(store.count(first.value("runId").toString()), 1);
    }

    void unreadableSpoolFileKept()
    {
        const QString spool = m_dir.filePath(QStringLiteral("spool-b"));
        QVERIFY(QDir().mkpath(spool));
        QFile bad(spool + QStringLiteral("/00000000T000000000-bad.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{ not json");
        bad.close();
        const Delivery d = deliverRecord(sampleResult(QStringLiteral("SN-B"), 0.1, 0.1),
                                         sqliteAt(QStringLiteral("spoolb.sqlite")), spool);
        QVERIFY(d.stored);
        QCOMPARE(d.pending, 1);
        QVERIFY2(d.message.contains(QStringLiteral("暂存记录 ") + bad.fileName() + QStringLiteral(" 无法读取")),
                 qPrintable(d.message));
        QVERIFY(bad.exists());
        QCOMPARE(sendSpool(sqliteAt(QStringLiteral("spoolb.sqlite")), spool).pending, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
