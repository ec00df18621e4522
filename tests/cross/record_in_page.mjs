// node record_in_page.mjs OUT: a short session played in the page in a
// fresh headless browser (QUORREL_WEB names the page's folder,
// QUORREL_ENGINE the browser) and taken down by the page itself: the script
// to OUT, the states the page went through to OUT.expected. Status 1, with
// the reason, when the browser, the page or the session fails, or when the
// page complained on its console.
import {writeFileSync} from 'node:fs';
import {openBrowser} from '../web/page_session.mjs';
import {playRecordedSession} from '../web/page_recording.mjs';

const [out] = process.argv.slice(2);
if (out === undefined) {
  console.error('usage: node record_in_page.mjs OUT');
  process.exit(2);
}
const session = await openBrowser();
try {
  const {script, states, complaints} = await playRecordedSession(session);
  if (complaints.length > 0) throw new Error(`the page complained:\n${complaints.join('\n')}`);
  writeFileSync(out, script);
  writeFileSync(`${out}.expected`, states);
} finally {
  await session.close();
}
