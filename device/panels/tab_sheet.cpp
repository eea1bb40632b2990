// The tab sheet comes here.
