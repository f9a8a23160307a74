-- 1,000,000 accounts on the all-time board of coinrig_sim_leaderboard_highscore, for the
-- rank benchmark: account i's token is the hex SHA-256 of 'bench' || i (server_load's
-- seededToken), stored as the server stores tokens: the SHA-256 of that text.
INSERT INTO accounts (id, name, created_ms)
  SELECT i, 'Miner ' || i, 0 FROM generate_series(1, 1000000) AS i ON CONFLICT DO NOTHING;
SELECT setval('accounts_id_seq', (SELECT max(id) FROM accounts));
INSERT INTO tokens (hash, account_id, created_ms)
  SELECT sha256(convert_to(encode(sha256(convert_to('bench' || i, 'UTF8')), 'hex'), 'UTF8')), i, 0
  FROM generate_series(1, 1000000) AS i ON CONFLICT DO NOTHING;
INSERT INTO bests (board, period, account_id, score)
  SELECT 'coinrig_sim_leaderboard_highscore', 'all', i, (i::bigint * 7919) % 100000000
  FROM generate_series(1, 1000000) AS i ON CONFLICT DO NOTHING;
