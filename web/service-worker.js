'use strict';
// Keeps the page's files as one build made them, and serves them when there
// is no network. The store is named for the page's folder and the build, so
// that a new build's worker fills a store of its own and drops the old one,
// and pages in other folders of the same host keep theirs.

const files = [@files@];
const store = `${registration.scope} @version@`;

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(store)
        // Past the browser's cache: the files as the server has them now.
        .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names
            .filter((name) => name.startsWith(`${registration.scope} `) && name !== store)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The page's own addresses: the folder's, and its index.html.
const pageAddresses = [registration.scope, new URL('index.html', registration.scope).href];

// From the network while there is one, so that a new build is seen at once
// and never mixed with the old; from the store when there is none. The page
// comes whatever the query: a share or a link gives it one (?text=…), which
// page.js reads from the address. The server is asked without it, since the
// file is the same, and a long text makes an address longer than servers
// take (nginx: 8 KB).
self.addEventListener('fetch', (event) => {
    const { request } = event;
    if (request.method !== 'GET' || !request.url.startsWith(registration.scope))
        return;
    const url = new URL(request.url);
    if (pageAddresses.includes(url.origin + url.pathname))
        url.search = '';
    event.respondWith(fetch(url, { cache: 'no-cache' }).catch(async () => {
        const cache = await caches.open(store);
        const kept = await cache.match(url, { ignoreSearch: true });
        if (kept)
            return kept;
        // The folder's own address is its index.html.
        return request.mode === 'navigate' ? cache.match('index.html') : Response.error();
    }));
});
