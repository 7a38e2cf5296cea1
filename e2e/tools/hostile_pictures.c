/* Pictures that try a program that shows them.
 *
 * usage: e2e-hostile-pictures bomb FILE MEBIBYTES
 *          writes a PNG that declares one grey pixel and whose data
 *          inflates to MEBIBYTES MiB (about a thousand times its size)
 *        e2e-hostile-pictures swap SECONDS OTHER PATH...
 *          turns each PATH (a picture) into a named pipe, the picture OTHER
 *          (linked in: on the same file system), a pipe and itself again,
 *          a step every 20 microseconds, for SECONDS; leaves pipes there.
 *          Whoever looks at a PATH a few times in a row mostly finds the
 *          same, but what a thread started meanwhile finds is a matter of
 *          chance. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

static void put_u32(FILE* out, uint32_t v) {
    const unsigned char bytes[4] = {v >> 24, v >> 16, v >> 8, v};
    fwrite(bytes, 1, 4, out);
}

/* A chunk's length, type and the checksum over type and data; `data` is
 * written `times` times. */
static void chunk(FILE* out, const char* type, const unsigned char* data, uint32_t size, uint32_t times) {
    put_u32(out, size * times);
    fwrite(type, 1, 4, out);
    uLong crc = crc32(0, (const Bytef*)type, 4);
    for (uint32_t i = 0; i < times; ++i) {
        fwrite(data, 1, size, out);
        if (size > 0) crc = crc32(crc, data, size);
    }
    put_u32(out, (uint32_t)crc);
}

static int bomb(const char* path, long mebibytes) {
    static unsigned char zeros[1 << 20];
    static unsigned char block[1 << 16];
    unsigned char head[2], end[64];
    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit(&z, 9) != Z_OK) return 1;
    /* One MiB of zeros, flushed so that nothing after it refers back: the
     * block may be said again and again. */
    z.next_in = zeros;
    z.avail_in = sizeof zeros;
    z.next_out = head;
    z.avail_out = sizeof head;
    deflate(&z, Z_NO_FLUSH);
    z.next_out = block;
    z.avail_out = sizeof block;
    deflate(&z, Z_FULL_FLUSH);
    const uInt block_size = (uInt)(sizeof block - z.avail_out);
    z.next_out = end;
    z.avail_out = sizeof end;
    deflate(&z, Z_FINISH);
    const uInt end_size = (uInt)(sizeof end - z.avail_out) - 4; /* without its checksum */
    deflateEnd(&z);
    if (z.avail_in != 0 || block_size == 0) return 1;

    const uLong one = adler32(adler32(0, NULL, 0), zeros, sizeof zeros);
    uLong check = adler32(0, NULL, 0);
    for (long i = 0; i < mebibytes; ++i) check = adler32_combine(check, one, sizeof zeros);
    unsigned char tail[68];
    memcpy(tail, end, end_size);
    tail[end_size] = (unsigned char)(check >> 24);
    tail[end_size + 1] = (unsigned char)(check >> 16);
    tail[end_size + 2] = (unsigned char)(check >> 8);
    tail[end_size + 3] = (unsigned char)check;

    FILE* out = fopen(path, "wb");
    if (!out) return 1;
    fwrite("\x89PNG\r\n\x1a\n", 1, 8, out);
    const unsigned char ihdr[13] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}; /* 1 x 1, 8-bit grey */
    chunk(out, "IHDR", ihdr, sizeof ihdr, 1);
    chunk(out, "IDAT", head, sizeof head, 1);
    chunk(out, "IDAT", block, block_size, (uint32_t)mebibytes);
    chunk(out, "IDAT", tail, end_size + 4, 1);
    chunk(out, "IEND", NULL, 0, 1);
    return fclose(out) == 0 ? 0 : 1;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Swaps what two names point at in one step: a look at either finds one
 * or the other, never nothing. */
static int exchange(const char* a, const char* b) {
    return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

/* Asleep rather than spinning: a busy loop is taken off a busy processor
 * for milliseconds at a time, and the paths would stand still meanwhile. */
static void pause_briefly(void) {
    const struct timespec pause = {0, 20000};
    nanosleep(&pause, NULL);
}

static int swap(double seconds, const char* other, char** paths, int count) {
    enum { most = 16 };
    char pipes[most][4096], others[most][4096];
    if (count > most) return 2;
    for (int i = 0; i < count; ++i) {
        if (snprintf(pipes[i], sizeof pipes[i], "%s.pipe", paths[i]) >= (int)sizeof pipes[i] ||
            snprintf(others[i], sizeof others[i], "%s.other", paths[i]) >= (int)sizeof others[i])
            return 2;
        unlink(pipes[i]);
        unlink(others[i]);
        if (mkfifo(pipes[i], 0600) != 0 || link(other, others[i]) != 0) return perror(paths[i]), 1;
    }
    /* Exchanged with the pipe, the other picture, the other picture again and
     * the pipe again, a path holds a pipe, the other picture, a pipe and its
     * own picture. */
    prctl(PR_SET_TIMERSLACK, 1UL); /* a sleep as short as asked */
    const double deadline = now() + seconds;
    long steps = 0;
    do {
        for (int i = 0; i < count; ++i) {
            const char* with = steps % 4 == 0 || steps % 4 == 3 ? pipes[i] : others[i];
            if (exchange(paths[i], with) != 0) return perror(paths[i]), 1;
        }
        pause_briefly();
    } while (++steps % 4 != 0 || now() < deadline);
    for (int i = 0; i < count; ++i)
        if (exchange(paths[i], pipes[i]) != 0) return perror(paths[i]), 1;
    fprintf(stderr, "swapped %ld times\n", (steps + 1) * count);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "bomb") == 0) return bomb(argv[2], strtol(argv[3], NULL, 10));
    if (argc >= 5 && strcmp(argv[1], "swap") == 0) return swap(strtod(argv[2], NULL), argv[3], argv + 4, argc - 4);
    fprintf(stderr, "usage: %s bomb FILE MEBIBYTES | swap SECONDS OTHER PATH...\n", argv[0]);
    return 2;
}
