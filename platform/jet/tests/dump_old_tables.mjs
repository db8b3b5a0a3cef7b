// Prints every user table of an old-format file as JSON, read by the npm
// package mdb-reader: {"tables": [names], "data": {name: {"columns": [...],
// "types": [mdb-reader's column types], "rows": [[...]]}}}. Moments as "yyyy-MM-dd HH:mm:ss" (mdb-reader hands the
// stored wall clock over as UTC), binary values as hex, null as null.
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const pad = (n) => String(n).padStart(2, "0");
const moment = (d) =>
    `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ` +
    `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
const cell = (v) => {
    if (v === null || v === undefined) return null;
    if (v instanceof Date) return moment(v);
    if (Buffer.isBuffer(v)) return { hex: v.toString("hex") };
    return v;
};

const reader = new MDBReader(readFileSync(process.argv[2]));
const tables = reader.getTableNames();
const data = {};
for (const name of tables) {
    const table = reader.getTable(name);
    const columns = table.getColumnNames();
    const types = table.getColumns().map((c) => c.type);
    data[name] = { columns, types, rows: table.getData().map((row) => columns.map((c) => cell(row[c]))) };
}
process.stdout.write(JSON.stringify({ tables, data }));
