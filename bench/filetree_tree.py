# Writes a benchmark tree for the file-tree tools: FILES files in folders of
# 100, about BYTES bytes in all (sizes spread around the mean), a fraction
# DUPS of them copies of earlier files. Deterministic.
import os, random, sys
root, files, total, dups = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
random.seed(5)
mean = max(1, total // files)
made = []
pool = os.urandom(1 << 22)
for i in range(files):
    folder = os.path.join(root, f"g{i // 10000:02}", f"f{i // 100:04}")
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"file{i:06}.dat")
    if made and random.random() < dups:
        data = made[random.randrange(len(made))][1]
    else:
        size = int(random.expovariate(1 / mean)) + 1
        start = random.randrange(len(pool) - min(size, len(pool) - 1))
        data = (pool[start:start + size] * (size // len(pool) + 1))[:size]
        data = i.to_bytes(4, "little") + data[4:] if size > 4 else data
        if len(made) < 2000:
            made.append((path, data))
    with open(path, "wb") as f:
        f.write(data)
