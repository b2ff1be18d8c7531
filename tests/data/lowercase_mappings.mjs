#!/usr/bin/env node
// Prints Unicode's simple lower-case mappings from an installed npm package of
// Unicode's data, one a line as CODE;LOWER in hex, for the tests to read.
//   node lowercase_mappings.mjs PACKAGE_FOLDER > mappings.txt
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [folder] = process.argv.slice(2);
const file = join(folder, 'Simple_Case_Mapping', 'Lowercase', 'code-points.mjs');
const { default: map } = await import(pathToFileURL(file));
const hex = (c) => c.toString(16).toUpperCase().padStart(4, '0');
process.stdout.write([...map].sort((a, b) => a[0] - b[0]).map(([c, lower]) => `${hex(c)};${hex(lower)}\n`).join(''));
