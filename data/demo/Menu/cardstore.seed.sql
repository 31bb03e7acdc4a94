-- Stock of the sample card store module (cardstore.so) for the demo shop.
-- Loaded once, when the module creates its database cardstore.db beside it.
-- Gift cards (CZ…) are recharged into a buyer's member account; the member
-- card (TRIAL7) is handed out free, one per buyer.
-- Prices are in ten-thousandths of a yuan (50 yuan = 500000).
INSERT INTO card_types(type_no, title, price) VALUES
    ('CZ50', '50元礼品卡', 500000),
    ('CZ100', '100元礼品卡', 1000000),
    ('TRIAL7', '云裳会员卡（免费领取）', 0);
INSERT INTO cards(type_no, card_no, pwd) VALUES
    ('CZ50', '5000000001', '837261'),
    ('CZ50', '5000000002', '194857'),
    ('CZ50', 'FAIL5000000003', '000000'),
    ('CZ100', '1000000001', '558204'),
    ('CZ100', '1000000002', '630917'),
    ('TRIAL7', 'T7000001', 'trial01'),
    ('TRIAL7', 'T7000002', 'trial02'),
    ('TRIAL7', 'T7000003', 'trial03');
