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

// From the network while there is one, so that a new build is seen at once
// and never mixed with the old; from the store when there is none.
self.addEventListener('fetch', (event) => {
    const { request } = event;
    if (request.method !== 'GET' || !request.url.startsWith(registration.scope))
        return;
    event.respondWith(fetch(request.url, { cache: 'no-cache' }).catch(async () => {
        const cache = await caches.open(store);
        const kept = await cache.match(request, { ignoreSearch: true });
        if (kept)
            return kept;
        // The folder's own address is its index.html.
        return request.mode === 'navigate' ? cache.match('index.html') : Response.error();
    }));
});
