// node watch_in_page.mjs FILE: the script FILE watched in the page
// (?watch) in a fresh headless browser (QUORREL_WEB names the page's folder,
// QUORREL_ENGINE the browser): what the page printed for it on standard
// output and on standard error, each on its own, and its status as the
// status. Status 1, with the reason, when the browser or the page fails, or
// when the page complained on its console.
import {readFileSync} from 'node:fs';
import {watchInPage} from '../web/watch_session.mjs';

const [file] = process.argv.slice(2);
if (file === undefined) {
  console.error('usage: node watch_in_page.mjs FILE');
  process.exit(2);
}
const {output, status, errors, complaints} = await watchInPage(readFileSync(file, 'utf8'),
                                                               {engine: process.env.QUORREL_ENGINE});
if (complaints.length > 0) throw new Error(`the page complained:\n${complaints.join('\n')}`);
process.stderr.write(errors);
process.stdout.write(output, () => process.exit(status));
