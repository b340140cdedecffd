/* A host built only from the installed tree: it loads the plug-in from the
 * folder given (or the one the CMake package named at build time), fills the
 * operation table, opens and closes the calendar store, and uses the
 * installed allocator library. Exit status 0 when all of it worked. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <kavo/kavo.h>

static int fail(const char *what, unsigned rc) {
    fprintf(stderr, "tiny_host: %s failed (%u)\n", what, rc);
    return 1;
}

int main(int argc, char **argv) {
#ifdef KAVO_PLUGIN_DIR
    const char *dir = argc > 1 ? argv[1] : KAVO_PLUGIN_DIR;
#else
    if (argc != 2) {
        fprintf(stderr, "usage: tiny_host PLUGINDIR\n");
        return 2;
    }
    const char *dir = argv[1];
#endif
    char path[4096];
    snprintf(path, sizeof(path), "%s/libkavolib_wincal.so", dir);
    void *plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        fprintf(stderr, "tiny_host: %s\n", dlerror());
        return 1;
    }
    tKAVO_LoadInterfaceFn load = (tKAVO_LoadInterfaceFn)dlsym(plugin, "KAVO_LoadInterface");
    if (!load) return fail("dlsym KAVO_LoadInterface", 0);
    tKAVO_StoreInterface table;
    memset(&table, 0, sizeof(table));
    uint32_t rc = load(&table);
    if (rc != KAVO_OK) return fail("KAVO_LoadInterface", rc);
    if (!table.IsSupported(KAVO_STORE_CALENDAR)) return fail("IsSupported", 0);
    if ((rc = table.Open(KAVO_STORE_CALENDAR)) != KAVO_OK) return fail("Open", rc);
    uint32_t count = 0;
    rc = table.GetObjectCount(KAVO_STORE_CALENDAR, KAVO_KINDS_EVENTS | KAVO_KINDS_TASKS, &count);
    if (rc != KAVO_OK) return fail("GetObjectCount", rc);
    if ((rc = table.Close(KAVO_STORE_CALENDAR)) != KAVO_OK) return fail("Close", rc);
    void *block = KAVO_Alloc(64);
    if (!block) return fail("KAVO_Alloc", 0);
    KAVO_Free(block);
    printf("tiny_host: %u items\n", count);
    dlclose(plugin);
    return 0;
}
